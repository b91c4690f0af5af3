pragma ComponentBehavior: Bound
import QtQuick
import Tarvelion

// The device's playlists as tiles, the current one marked; choosing another
// switches to it (a protected one asks for its PIN first) under a cover
// that takes all input until the switch ends. Below, adding a playlist (the
// upload stage), the account reload and the dialogs.
ScreenFrame {
    id: page
    objectName: "playlistsScreen"
    required property AppController controller

    readonly property bool compact: windowHeight < 560
    readonly property real gap: Sizing.clamp(0.014, Math.min(windowWidth, windowHeight), 8, 16)

    PlaylistsScreenState {
        id: screenState
        objectName: "playlistsState"
        controller: page.controller
    }

    // A pushed route: the back key closes it.
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back)
            event.accepted = PageNavigator.pop()
    }

    LoadingSpinner {
        objectName: "loadingSpinner"
        anchors.centerIn: parent
        visible: screenState.loading
        stroke: 2.6
    }

    Flickable {
        id: scroller
        objectName: "playlistsPage"
        anchors.fill: parent
        visible: !screenState.loading
        contentWidth: width
        contentHeight: body.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        NumberAnimation {
            id: scrollAnimation
            target: scroller
            property: "contentY"
            duration: 220
            easing.type: Easing.Bezier
            easing.bezierCurve: [0.215, 0.61, 0.355, 1, 1, 1]
        }

        function reveal(item: Item) {
            const top = item.mapToItem(scroller.contentItem, 0, 0).y
            scrollAnimation.stop()
            scrollAnimation.to = screenState.scrollTarget(top, item.height, scroller.height, scroller.contentHeight)
            scrollAnimation.start()
        }

        Column {
            id: body
            width: scroller.width
            spacing: 0

            // ---- header ----
            BrandWordmark {
                anchors.horizontalCenter: parent.horizontalCenter
                size: Sizing.clamp(0.042, page.windowHeight, page.compact ? 20 : 24, 34)
            }
            Item { width: 1; height: 0.35 * page.gap }
            AppText {
                objectName: "pageTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: LanguageScope.texts.tr("change_playlist")
                font.pixelSize: page.compact ? 20 : 22
                font.weight: Font.Black
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }
            Item { width: 1; height: 0.5 * page.gap }

            // ---- the tiles ----
            Item {
                id: gridBox
                visible: screenState.count > 0
                width: parent.width
                height: visible ? tiles.height + 8 : 0
                readonly property real usable: Math.max(0, width - 16)
                readonly property real tileWidth: screenState.tileWidth(usable)

                Grid {
                    id: tiles
                    objectName: "playlistGrid"
                    x: 8
                    y: 4
                    width: gridBox.usable
                    columns: screenState.gridColumns(gridBox.usable)
                    columnSpacing: 14
                    rowSpacing: 14

                    Repeater {
                        model: screenState.playlists
                        delegate: Item {
                            id: tile
                            required property int index
                            required property string playlistId
                            required property string title
                            required property string subtitle
                            required property string initials
                            required property bool locked
                            required property bool active
                            required property bool switching
                            width: gridBox.tileWidth
                            height: 178

                            FocusableCard {
                                id: tileCard
                                objectName: "playlistTile_" + tile.playlistId
                                anchors.fill: parent
                                anchors.margins: 3
                                radius: 16
                                autofocus: !screenState.switching && tile.index === screenState.focusRow
                                cardEnabled: !screenState.switching || tile.switching
                                onTapped: screenState.selectPlaylist(tile.index)
                                onFocusGained: scroller.reveal(tile)

                                PlaylistCard {
                                    anchors.fill: parent
                                    title: tile.title
                                    subtitle: tile.subtitle
                                    initials: tile.initials
                                    locked: tile.locked
                                    focused: tileCard.focused
                                    active: tile.active
                                    loading: tile.switching
                                }
                            }
                        }
                    }
                }
            }

            // ---- no playlists ----
            Column {
                objectName: "emptyState"
                visible: screenState.count === 0
                width: parent.width
                topPadding: 28
                bottomPadding: 20
                spacing: 0
                AppText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "\u2298"
                    color: FixedColours.amber
                    font.pixelSize: 42
                    wrapMode: Text.NoWrap
                }
                Item { width: 1; height: 14 }
                AppText {
                    x: 24
                    width: parent.width - 48
                    horizontalAlignment: Text.AlignHCenter
                    text: LanguageScope.texts.tr("no_playlists")
                    color: FixedColours.amber
                    font.pixelSize: 20
                    font.weight: Font.Black
                }
                Item { width: 1; height: 8 }
                AppText {
                    x: 24
                    width: parent.width - 48
                    horizontalAlignment: Text.AlignHCenter
                    text: LanguageScope.texts.tr("no_playlists_hint")
                    color: FixedColours.mutedText
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    lineHeight: 1.35
                }
            }

            // ---- menu ----
            Item { width: 1; height: page.gap }
            TvButton {
                objectName: "addPlaylist"
                anchors.horizontalCenter: parent.horizontalCenter
                primary: true
                cardEnabled: !screenState.switching
                icon: "+"
                label: LanguageScope.texts.tr("add_playlist")
                onPressed: screenState.addPlaylist()
            }
            Item { width: 1; height: 10 }
            ButtonRow {
                id: menuRow
                // One height for the row (the glyphs' fonts differ in height);
                // the icon-only buttons are round.
                readonly property real buttonHeight: refreshButton.implicitHeight
                width: parent.width
                TvButton {
                    id: refreshButton
                    objectName: "refreshButton"
                    cardEnabled: !screenState.switching
                    icon: "\u21BB"
                    label: LanguageScope.texts.tr("refresh")
                    onPressed: screenState.refresh()
                }
                TvButton {
                    objectName: "languageButton"
                    height: menuRow.buttonHeight
                    cardEnabled: !screenState.switching
                    label: LanguageScope.texts.tr("change_language")
                    onPressed: screenState.changeLanguage()
                }
                TvButton {
                    objectName: "timeShiftButton"
                    height: menuRow.buttonHeight
                    cardEnabled: !screenState.switching
                    label: LanguageScope.texts.tr("time_shift")
                    onPressed: screenState.timeShift()
                }
                TvButton {
                    objectName: "settingsButton"
                    width: menuRow.buttonHeight
                    height: menuRow.buttonHeight
                    cardEnabled: !screenState.switching
                    iconOnly: true
                    icon: "\u2699"
                    onPressed: screenState.openSettings()
                }
                TvButton {
                    objectName: "accountButton"
                    width: menuRow.buttonHeight
                    height: menuRow.buttonHeight
                    cardEnabled: !screenState.switching
                    iconOnly: true
                    icon: "\u2139"
                    onPressed: screenState.openAccount()
                }
                TvButton {
                    objectName: "powerButton"
                    width: menuRow.buttonHeight
                    height: menuRow.buttonHeight
                    cardEnabled: !screenState.switching
                    iconOnly: true
                    icon: "\u23FB"
                    onPressed: screenState.power()
                }
            }
            Item { width: 1; height: 8 }
            DeviceFooter {
                width: parent.width
                mac: screenState.mac
            }
            Item { width: 1; height: 4 }
        }
    }

    // The cover while a switch runs: over the whole page, taking every
    // pointer event.
    Rectangle {
        objectName: "switchingOverlay"
        parent: page
        anchors.fill: parent
        z: 10
        visible: screenState.switching
        color: FixedColours.switchingVeil

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            preventStealing: true
            onWheel: (wheel) => { wheel.accepted = true }
        }
        Column {
            anchors.centerIn: parent
            width: Math.min(480, parent.width)
            spacing: 0
            LoadingSpinner {
                anchors.horizontalCenter: parent.horizontalCenter
                size: 56
                stroke: 3.2
            }
            Item { width: 1; height: 22 }
            AppText {
                objectName: "switchingText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: LanguageScope.texts.tr("switching_playlist", {name: screenState.switchingName})
                color: FixedColours.amber
                font.pixelSize: 20
                font.weight: Font.Black
            }
            Item { width: 1; height: 8 }
            AppText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: LanguageScope.texts.tr("loading_channels")
                color: FixedColours.mutedText
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
        }
    }
}
