import QtQuick
import Tarvelion

// The full-window player: the picture (unless embedded over the browse
// preview), a busy spinner, the channel side panel and the overlay of a back
// button and a bottom control panel. All logic is in PlayerScreenState.
FocusScope {
    id: screen
    objectName: "playerScreen"
    required property AppController controller
    property bool embedded: false
    property PageAction startAction: null
    property PageAction closeAction: null

    focus: true

    PlayerScreenState {
        id: playerState
        controller: screen.controller
        embedded: screen.embedded
        startAction: screen.startAction
        closeAction: screen.closeAction
        onFocusRequested: (target) => screen.focusTarget(target)
        onPanelScrollRequested: channelPanel.scrollToHighlight()
    }

    Component.onCompleted: {
        playerState.mount(screen)
        screen.takeFocus(screen)
    }
    Component.onDestruction: playerState.unmount()

    // Where the focus is, for the key tables: -1 outside the screen, 0 the
    // screen itself, 1 the seek bar, 2 the play/pause button, 3 another control.
    function focusArea() {
        if (!screen.activeFocus)
            return -1
        if (seekBar.activeFocus)
            return 1
        if (playPause.activeFocus)
            return 2
        if (screen.Window.activeFocusItem === screen)
            return 0
        return 3
    }

    // 0 the screen, 1 the seek bar, 2 play/pause, 3 the next control.
    function focusTarget(target) {
        if (target === 1 && seekBar.visible)
            screen.takeFocus(seekBar)
        else if (target === 2)
            screen.takeFocus(playPause)
        else if (target === 3) {
            const from = screen.Window.activeFocusItem
            const next = from && screen.activeFocus ? from.nextItemInFocusChain(true) : null
            if (next)
                screen.takeFocus(next)
        } else
            screen.takeFocus(screen)
    }

    // A dialog keeps the keys while it is open: what the screen asks for
    // meanwhile (the overlay's hide, a tap) is where the focus goes back to
    // when the dialog closes.
    function takeFocus(item) {
        if (!DialogHost.requestFocus(item))
            screen.focusBeforeDialog = item
    }

    // A closed dialog (a chooser, the guide, the logs) leaves the focus
    // nowhere: give it back to the player, whose keys must keep working.
    property Item focusBeforeDialog: null
    Connections {
        target: DialogHost
        function onOpenCountChanged() {
            if (DialogHost.openCount > 0) {
                if (!screen.focusBeforeDialog && screen.activeFocus)
                    screen.focusBeforeDialog = screen.Window.activeFocusItem
                return
            }
            restoreTimer.restart()
        }
    }
    Timer {
        id: restoreTimer
        interval: 0
        onTriggered: {
            const previous = screen.focusBeforeDialog
            screen.focusBeforeDialog = null
            // Under a page pushed over this one the focus is that page's.
            if (DialogHost.openCount > 0 || screen.activeFocus || !PageNavigator.isOnTop(screen))
                return
            if (previous && previous.visible)
                previous.forceActiveFocus()
            else
                screen.forceActiveFocus()
        }
    }

    Keys.onPressed: (event) => {
        event.accepted = playerState.handleKey(event.key, event.modifiers, event.isAutoRepeat, screen.focusArea())
    }

    Rectangle {
        anchors.fill: parent
        color: screen.embedded ? "transparent" : FixedColours.black
    }

    Loader {
        anchors.fill: parent
        active: !screen.embedded
        sourceComponent: NativePlayerView {
            controller: screen.controller // qmllint disable unqualified
            surface: Enums.PlayerSurface.player
            ready: true
            radius: 0
        }
    }

    MouseArea {
        objectName: "videoTapArea"
        anchors.fill: parent
        onClicked: playerState.videoClicked()
        onDoubleClicked: playerState.videoDoubleClicked()
    }

    LoadingSpinner {
        objectName: "playerSpinner"
        anchors.centerIn: parent
        size: 56
        visible: playerState.busy
    }

    ChannelPanel {
        id: channelPanel
        // At the start edge: the left, on the right in right-to-left.
        anchors.left: parent.left
        height: parent.height
        visible: playerState.panelOpen
        playerState: playerState
    }

    FocusableCard {
        id: backButton
        objectName: "playerBack"
        anchors.left: parent.left
        anchors.leftMargin: 16
        y: 16
        width: 44
        height: 44
        radius: 22
        visible: playerState.overlayVisible && !playerState.panelOpen
        onTapped: playerState.close()
        Rectangle {
            anchors.fill: parent
            radius: 22
            color: backButton.focused ? FixedColours.amber : FixedColours.withOpacity(FixedColours.white, 0.16)
            Text {
                anchors.centerIn: parent
                textFormat: Text.PlainText
                // Back points toward the start edge.
                text: LanguageScope.rtl ? "→" : "←"
                font.pixelSize: 22
                font.bold: true
                color: backButton.focused ? FixedColours.black : FixedColours.white
            }
        }
    }

    Rectangle {
        id: controlPanel
        objectName: "controlPanel"
        visible: playerState.overlayVisible
        // Beside the channel panel while it is open, so its rows stay readable.
        anchors.left: playerState.panelOpen ? channelPanel.right : parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: controls.implicitHeight + 24 + 28
        gradient: Gradient {
            GradientStop { position: 0.0; color: FixedColours.withOpacity(FixedColours.black, 0.0) }
            GradientStop { position: 0.35; color: FixedColours.withOpacity(FixedColours.black, 0.72) }
            GradientStop { position: 1.0; color: FixedColours.withOpacity(FixedColours.black, 0.9) }
        }

        Column {
            id: controls
            x: 28
            width: parent.width - 56
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24

            Item {
                width: parent.width
                height: 56
                ChannelLogo {
                    id: headerLogo
                    // Anchored, not placed, so it moves to the right in right-to-left.
                    anchors.left: parent.left
                    size: 56
                    icon: playerState.itemIcon
                }
                Column {
                    objectName: "playerHeaderTexts"
                    anchors.left: headerLogo.right
                    anchors.leftMargin: 16
                    anchors.right: engineChip.left
                    // The seek preview's bubble rises into this row: while
                    // it shows, the title and its line end beside it.
                    anchors.rightMargin: playerState.seekActive
                        ? Math.max(16, (parent.width + seekBar.previewWidth) / 2 - engineChip.width + 16)
                        : 16
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        objectName: "playerTitle"
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        text: playerState.title
                        elide: Text.ElideRight
                        font.pixelSize: 26
                        font.weight: Font.Black
                        color: FixedColours.bodyText
                    }
                    Text {
                        objectName: "playerSubLine"
                        width: parent.width
                        visible: text !== ""
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        text: playerState.subLine
                        elide: Text.ElideRight
                        font.pixelSize: 14
                        color: FixedColours.secondaryText
                    }
                }
                Rectangle {
                    id: engineChip
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: engineText.implicitWidth + 20
                    height: 28
                    radius: 14
                    color: FixedColours.withOpacity(FixedColours.white, 0.08)
                    Text {
                        id: engineText
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: playerState.engineLabel
                        font.pixelSize: 12
                        color: FixedColours.secondaryText
                    }
                }
            }

            // Live and radio: the programme block.
            Column {
                visible: playerState.liveOrRadio
                width: parent.width
                topPadding: 10
                Text {
                    objectName: "programmeTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    text: playerState.programmeTitle
                    elide: Text.ElideRight
                    font.pixelSize: 16
                    color: FixedColours.bodyText
                }
                Item { width: 1; height: 8 }
                ProgressStrip {
                    width: parent.width
                    value: playerState.programmeProgress
                    trackColor: FixedColours.withOpacity(FixedColours.white, 0.16)
                }
                Item { width: 1; height: 6 }
                Item {
                    width: parent.width
                    height: timeRange.implicitHeight
                    Text {
                        id: timeRange
                        objectName: "programmeTimeRange"
                        anchors.left: parent.left
                        textFormat: Text.PlainText
                        text: playerState.programmeTimeRange
                        font.pixelSize: 13
                        color: FixedColours.secondaryText
                    }
                    Text {
                        objectName: "programmeNext"
                        anchors.left: timeRange.right
                        anchors.leftMargin: 12
                        anchors.right: volume.left
                        anchors.rightMargin: 12
                        horizontalAlignment: Text.AlignRight
                        textFormat: Text.PlainText
                        text: playerState.nextLine
                        elide: Text.ElideRight
                        font.pixelSize: 13
                        color: FixedColours.secondaryText
                    }
                    Text {
                        id: volume
                        objectName: "liveVolume"
                        anchors.right: parent.right
                        textFormat: Text.PlainText
                        text: playerState.volumeText
                        font.pixelSize: 13
                        font.bold: true
                        color: FixedColours.amber
                    }
                }
            }

            // Everything else: the seek bar.
            Item {
                visible: !playerState.liveOrRadio
                width: parent.width
                height: visible ? seekBar.height + 8 : 0
                SeekBar {
                    id: seekBar
                    y: 8
                    width: parent.width
                    playerState: playerState
                }
            }

            Item { width: 1; height: 12 }

            Flickable {
                id: buttonRow
                objectName: "playerButtonRow"
                width: parent.width
                height: 52
                contentWidth: buttons.width
                flickableDirection: Flickable.HorizontalFlick
                clip: true
                // The focused button is scrolled fully into view when the row
                // is wider than the panel.
                function showFocused() {
                    const item = screen.Window.activeFocusItem
                    if (!item || item.parent !== buttons)
                        return
                    buttonRow.contentX = playerState.rowOffsetShowing(buttonRow.contentX, buttonRow.width,
                                                                 buttonRow.contentWidth, item.x, item.width)
                }
                Connections {
                    target: screen.Window.window
                    function onActiveFocusItemChanged() { buttonRow.showFocused() }
                }
                Row {
                    id: buttons
                    spacing: 10
                    OsdButton {
                        objectName: "seekBackButton"
                        visible: !playerState.liveOrRadio
                        icon: "↺"
                        label: LanguageScope.texts.tr("seek_back")
                        onTapped: playerState.seekBySeconds(-10)
                    }
                    OsdButton {
                        id: playPause
                        objectName: "playPauseButton"
                        icon: playerState.playing ? "❚❚" : "▶"
                        label: LanguageScope.texts.tr(playerState.playing ? "pause" : "play")
                        onTapped: playerState.togglePause()
                    }
                    OsdButton {
                        objectName: "seekForwardButton"
                        visible: !playerState.liveOrRadio
                        icon: "↻"
                        label: LanguageScope.texts.tr("seek_fwd")
                        onTapped: playerState.seekBySeconds(10)
                    }
                    OsdButton {
                        objectName: "audioButton"
                        icon: "♪"
                        label: LanguageScope.texts.tr("audio")
                        onTapped: playerState.openAudioDialog()
                    }
                    OsdButton {
                        objectName: "subtitlesButton"
                        icon: "▤"
                        label: LanguageScope.texts.tr("subtitles")
                        onTapped: playerState.openSubtitleDialog()
                    }
                    OsdButton {
                        objectName: "guideButton"
                        visible: playerState.itemType === "live"
                        icon: "☰"
                        label: LanguageScope.texts.tr("epg_guide")
                        onTapped: playerState.openEpgGuide()
                    }
                    OsdButton {
                        objectName: "engineButton"
                        icon: "⚙"
                        label: LanguageScope.texts.tr("engine_osd", {name: "libmpv"})
                        onTapped: playerState.selectEngine()
                    }
                    OsdButton {
                        objectName: "logsButton"
                        icon: "≡"
                        label: LanguageScope.texts.tr("logs")
                        onTapped: playerState.showLogs()
                    }
                    OsdButton {
                        objectName: "aspectButton"
                        label: LanguageScope.texts.tr("aspect_btn", {name: LanguageScope.texts.tr(playerState.aspectKey)})
                        onTapped: playerState.changeAspect()
                    }
                    OsdButton {
                        objectName: "speedButton"
                        visible: !playerState.liveOrRadio
                        icon: "»"
                        label: playerState.speedText
                        onTapped: playerState.changeSpeed()
                    }
                    OsdButton {
                        objectName: "episodesButton"
                        visible: playerState.itemType === "series"
                        icon: "☰"
                        label: LanguageScope.texts.tr("episodes")
                        onTapped: playerState.close()
                    }
                }
            }
        }
    }
}
