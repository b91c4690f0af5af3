pragma ComponentBehavior: Bound
import QtQuick
import Tarvelion

// The details page of one movie or series: backdrop, poster, the watch and
// favourite buttons, title, meta line, cast, director, stars, date added and
// plot, and for a series its season chips and episode tiles. Everything it
// shows and does is the state's (DetailsScreenState).
FocusScope {
    id: page
    objectName: "detailsScreen"

    required property AppController controller
    // The StreamItem shown (a movie or a series).
    required property var item

    readonly property real windowWidth: Window.width > 0 ? Window.width : width
    readonly property real windowHeight: Window.height > 0 ? Window.height : height

    DetailsScreenState {
        id: details
        controller: page.controller
        item: page.item
    }

    Rectangle {
        anchors.fill: parent
        color: ThemeScope.background
    }
    BackdropLayer {
        anchors.fill: parent
        url: details.backdropUrl
        baseColor: ThemeScope.background
    }

    Item {
        id: safeArea
        anchors.fill: parent
        anchors.leftMargin: Sizing.pagePaddingH(page.windowWidth)
        anchors.rightMargin: Sizing.pagePaddingH(page.windowWidth)
        anchors.topMargin: Sizing.pagePaddingV(page.windowHeight)
        anchors.bottomMargin: Sizing.pagePaddingV(page.windowHeight)

        FocusableCard {
            id: backButton
            objectName: "backButton"
            anchors.left: parent.left
            width: 44
            height: 44
            radius: 22
            onTapped: if (PageNavigator.canPop()) PageNavigator.pop()

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: backButton.focused ? ThemeScope.focusAccent : FixedColours.withOpacity(FixedColours.white, 0.12)
                AppText {
                    anchors.centerIn: parent
                    // The arrow points to where the page came from.
                    text: LanguageScope.rtl ? "\u2192" : "\u2190"
                    color: backButton.focused ? FixedColours.black : FixedColours.white
                    font.pixelSize: 26
                    wrapMode: Text.NoWrap
                }
            }
        }

        Item {
            id: body
            anchors.top: backButton.bottom
            anchors.topMargin: 8
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom

            HeroPoster {
                id: poster
                objectName: "heroPoster"
                anchors.left: parent.left
                anchors.top: parent.top
                width: Sizing.clamp(2 / 3, body.height, 150, 280)
                height: body.height
                url: details.posterUrl
            }

            Item {
                id: info
                anchors.left: poster.right
                anchors.leftMargin: 28
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom

                Column {
                    id: head
                    width: info.width
                    spacing: 0

                    Row {
                        anchors.left: parent.left
                        spacing: 12
                        FocusableCard {
                            id: watchButton
                            objectName: "watchButton"
                            autofocus: true
                            border: true
                            radius: 10
                            height: 48
                            width: watchLabel.implicitWidth + 44
                            onTapped: details.watch()

                            Rectangle {
                                anchors.fill: parent
                                radius: 10
                                color: watchButton.focused ? FixedColours.white : FixedColours.withOpacity(FixedColours.white, 0.14)
                                AppText {
                                    id: watchLabel
                                    anchors.centerIn: parent
                                    text: "\u25B6  " + LanguageScope.texts.tr(details.isSeries ? "watch_season" : "watch_movie")
                                    color: watchButton.focused ? FixedColours.black : FixedColours.white
                                    font.pixelSize: 16
                                    font.weight: Font.ExtraBold
                                    wrapMode: Text.NoWrap
                                }
                            }
                        }
                        FocusableCard {
                            id: favouriteButton
                            objectName: "favouriteButton"
                            border: true
                            radius: 10
                            width: 48
                            height: 48
                            readonly property bool lit: favouriteButton.focused || details.favourite
                            onTapped: details.toggleFavourite()

                            Rectangle {
                                anchors.fill: parent
                                radius: 10
                                color: favouriteButton.lit ? FixedColours.amber : FixedColours.withOpacity(FixedColours.white, 0.12)
                                border.width: 1
                                border.color: favouriteButton.focused ? FixedColours.amber : FixedColours.withOpacity(FixedColours.white, 0.24)
                                AppText {
                                    objectName: "favouriteStar"
                                    anchors.centerIn: parent
                                    text: details.favourite ? "\u2605" : "\u2606"
                                    color: favouriteButton.lit ? FixedColours.black : FixedColours.white
                                    font.pixelSize: 26
                                    wrapMode: Text.NoWrap
                                }
                            }
                        }
                    }

                    Item { width: 1; height: 16 }
                    // The title's own script decides its direction, not the
                    // language of the interface: its box sits at the page's
                    // start and its lines follow the title's direction.
                    Item {
                        width: parent.width
                        height: title.height
                        AppText {
                            id: title
                            objectName: "detailsTitle"
                            LayoutMirroring.enabled: false
                            width: Math.min(implicitWidth, parent.width)
                            x: LanguageScope.rtl ? parent.width - width : 0
                            horizontalAlignment: details.titleRtl ? Text.AlignRight : Text.AlignLeft
                            text: details.title
                            font.pixelSize: 32
                            font.weight: Font.ExtraBold
                            lineHeight: 1.15
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }

                    Item { width: 1; height: 8; visible: metaLine.visible }
                    AppText {
                        id: metaLine
                        horizontalAlignment: Text.AlignLeft
                        objectName: "metaLine"
                        visible: details.metaLine !== ""
                        width: parent.width
                        text: details.metaLine
                        color: FixedColours.mutedText
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                    }

                    Item { width: 1; height: 10; visible: castLine.visible }
                    LabelledLine {
                        id: castLine
                        objectName: "castLine"
                        visible: details.cast !== ""
                        width: parent.width
                        label: LanguageScope.texts.tr("cast") + ":"
                        value: details.cast
                    }
                    Item { width: 1; height: 6; visible: directorLine.visible }
                    LabelledLine {
                        id: directorLine
                        objectName: "directorLine"
                        visible: details.director !== ""
                        width: parent.width
                        label: LanguageScope.texts.tr("director") + ":"
                        value: details.director
                    }

                    Item { width: 1; height: 10 }
                    Row {
                        objectName: "ratingRow"
                        anchors.left: parent.left
                        spacing: 0
                        Repeater {
                            model: 5
                            delegate: AppText {
                                required property int index
                                anchors.verticalCenter: parent.verticalCenter
                                text: index < details.filledStars ? "\u2605" : "\u2606"
                                color: index < details.filledStars ? FixedColours.amber : FixedColours.withOpacity(FixedColours.white, 0.4)
                                font.pixelSize: 22
                                wrapMode: Text.NoWrap
                            }
                        }
                        Item { width: 8; height: 1; visible: ratingText.visible }
                        AppText {
                            id: ratingText
                            objectName: "ratingText"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: details.ratingText !== ""
                            text: details.ratingText
                            color: FixedColours.amberDark
                            font.pixelSize: 16
                            font.weight: Font.ExtraBold
                            wrapMode: Text.NoWrap
                        }
                    }

                    Item { width: 1; height: 8; visible: dateAdded.visible }
                    AppText {
                        id: dateAdded
                        horizontalAlignment: Text.AlignLeft
                        objectName: "dateAdded"
                        visible: details.dateAdded !== ""
                        width: parent.width
                        text: LanguageScope.texts.tr("date_added") + ": " + details.dateAdded
                        color: FixedColours.mutedText
                        font.pixelSize: 14
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                    }
                    Item { width: 1; height: 10 }
                }

                Flickable {
                    id: scroller
                    objectName: "detailsScroller"
                    anchors.top: head.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    contentWidth: width
                    contentHeight: lower.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds

                    // Keeps the focused chip or tile in view as the arrows move.
                    function reveal(target: Item) {
                        const p = target.mapToItem(lower, 0, 0)
                        if (p.y < contentY)
                            contentY = Math.max(0, p.y - 8)
                        else if (p.y + target.height > contentY + height)
                            contentY = Math.min(contentHeight - height, p.y + target.height - height + 8)
                    }

                    Column {
                        id: lower
                        width: scroller.width
                        spacing: 0

                        AppText {
                            objectName: "plot"
                            horizontalAlignment: Text.AlignLeft
                            width: parent.width
                            text: details.plot !== "" ? details.plot : LanguageScope.texts.tr("no_plot")
                            color: FixedColours.withOpacity(FixedColours.white, 0.86)
                            font.pixelSize: 15
                            lineHeight: 1.35
                            clip: false
                        }

                        Item { width: 1; height: 16; visible: details.hasSeasons }
                        Flickable {
                            id: chips
                            objectName: "seasonChips"
                            visible: details.hasSeasons
                            width: parent.width
                            height: 40
                            contentWidth: chipRow.implicitWidth
                            contentHeight: height
                            flickableDirection: Flickable.HorizontalFlick
                            boundsBehavior: Flickable.StopAtBounds
                            clip: true

                            function reveal(target: Item) {
                                const p = target.mapToItem(chipRow, 0, 0)
                                if (p.x < contentX)
                                    contentX = Math.max(0, p.x)
                                else if (p.x + target.width > contentX + width)
                                    contentX = Math.min(contentWidth - width, p.x + target.width - width)
                            }

                            Row {
                                id: chipRow
                                x: LanguageScope.rtl ? Math.max(0, chips.width - width) : 0
                                height: parent.height
                                spacing: 8
                                Repeater {
                                    model: details.seasons
                                    delegate: FocusableCard {
                                        id: chip
                                        required property string label
                                        required property int number
                                        required property bool selected
                                        objectName: "season_" + chip.label
                                        readonly property bool lit: chip.selected || chip.focused
                                        border: true
                                        radius: 8
                                        height: 40
                                        width: chipText.implicitWidth + 32
                                        onTapped: details.selectSeason(chip.label)
                                        onFocusGained: {
                                            chips.reveal(chip)
                                            scroller.reveal(chips)
                                        }

                                        Rectangle {
                                            anchors.fill: parent
                                            radius: 8
                                            color: chip.lit ? ThemeScope.focusAccent : FixedColours.withOpacity(FixedColours.white, 0.10)
                                            AppText {
                                                id: chipText
                                                anchors.centerIn: parent
                                                text: LanguageScope.texts.tr("season") + " " + chip.number
                                                color: chip.lit ? FixedColours.black : FixedColours.white
                                                font.pixelSize: 14
                                                font.weight: Font.ExtraBold
                                                wrapMode: Text.NoWrap
                                            }
                                        }
                                    }
                                }
                            }
                        }

                        Item { width: 1; height: 10; visible: details.hasSeasons }
                        Column {
                            objectName: "episodeList"
                            visible: details.hasSeasons
                            width: parent.width
                            spacing: 6
                            Repeater {
                                model: details.episodes
                                delegate: FocusableCard {
                                    id: tile
                                    required property string episodeId
                                    required property string label
                                    required property string duration
                                    required property real progress
                                    objectName: "episode_" + tile.episodeId
                                    width: parent ? parent.width : 0
                                    height: tileBox.implicitHeight
                                    radius: 8
                                    border: true
                                    onTapped: details.watchEpisode(tile.episodeId)
                                    onFocusGained: scroller.reveal(tile)

                                    Rectangle {
                                        id: tileBox
                                        anchors.fill: parent
                                        implicitHeight: tileColumn.implicitHeight + 20
                                        radius: 8
                                        color: tile.focused ? ThemeScope.focusAccent : FixedColours.withOpacity(FixedColours.white, 0.08)

                                        Column {
                                            id: tileColumn
                                            x: 12
                                            y: 10
                                            width: parent.width - 24
                                            spacing: 0
                                            Item {
                                                width: parent.width
                                                height: Math.max(tileLabel.implicitHeight, tileDuration.implicitHeight)
                                                AppText {
                                                    id: tileLabel
                                                    anchors.left: parent.left
                                                    anchors.right: tileDuration.left
                                                    anchors.rightMargin: 12
                                                    anchors.verticalCenter: parent.verticalCenter
                                                    horizontalAlignment: Text.AlignLeft
                                                    text: tile.label
                                                    color: tile.focused ? FixedColours.black : FixedColours.white
                                                    font.pixelSize: 14
                                                    font.weight: Font.Bold
                                                    wrapMode: Text.NoWrap
                                                    elide: Text.ElideRight
                                                }
                                                AppText {
                                                    id: tileDuration
                                                    anchors.right: parent.right
                                                    anchors.verticalCenter: parent.verticalCenter
                                                    visible: tile.duration !== ""
                                                    text: tile.duration
                                                    color: tile.focused ? FixedColours.withOpacity(FixedColours.black, 0.54) : FixedColours.mutedText
                                                    font.pixelSize: 12
                                                    wrapMode: Text.NoWrap
                                                }
                                            }
                                            Item { width: 1; height: 8; visible: tile.progress > 0 }
                                            TileProgressBar {
                                                id: progressBar
                                                objectName: "episodeProgress"
                                                visible: tile.progress > 0
                                                width: parent.width
                                                height: 3
                                                value: tile.progress
                                                // Filled from the start of the reading direction.
                                                transform: Scale {
                                                    origin.x: progressBar.width / 2
                                                    xScale: LanguageScope.rtl ? -1 : 1
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // Until the first load has ended: a veil with the spinner over everything.
    Rectangle {
        objectName: "loadingVeil"
        anchors.fill: parent
        visible: details.loading
        color: FixedColours.withOpacity(ThemeScope.background, 0.35)
        LoadingSpinner {
            anchors.centerIn: parent
            visible: parent.visible
        }
    }
}
