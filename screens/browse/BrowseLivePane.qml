import QtQuick
import Tarvelion

// The live information pane: the black preview slot (the preview overlay is
// laid over it by the page) and a card with the selected channel's name,
// number, programme now and next, its progress and the guide button.
Rectangle {
    id: pane
    required property BrowseScreenModel browse
    required property Item stack
    property color accent: ThemeScope.focusAccent
    color: ThemeScope.background

    Rectangle {
        id: slot
        objectName: "previewSlot"
        width: pane.width
        height: pane.browse.previewSlotHeight(pane.width, pane.height)
        color: FixedColours.black
    }

    // Every change of where the slot lies on the page, and the expansion,
    // measure it again; the model ignores moves under half a pixel.
    function measure() {
        if (!pane.stack)
            return
        if (pane.browse.previewExpanded)
            pane.browse.measurePreviewSlot(Qt.rect(0, 0, pane.stack.width, pane.stack.height))
        else
            pane.browse.measurePreviewSlot(slot.mapToItem(pane.stack, 0, 0, slot.width, slot.height))
    }
    onXChanged: measure()
    onYChanged: measure()
    onWidthChanged: measure()
    onHeightChanged: measure()
    Component.onCompleted: measure()
    Connections {
        target: pane.stack
        function onWidthChanged() { pane.measure() }
        function onHeightChanged() { pane.measure() }
    }
    Connections {
        target: pane.browse
        function onStateChanged() { pane.measure() }
    }

    Rectangle {
        id: card
        objectName: "liveCard"
        y: slot.height + 8
        width: pane.width
        height: Math.max(0, pane.height - y)
        radius: 12
        color: FixedColours.panel

        Column {
            id: lines
            x: 14
            y: 12
            width: card.width - 28
            spacing: 6

            AppText {
                objectName: "channelName"
                width: parent.width
                text: pane.browse.hasSelection ? pane.browse.selectedName : "\u2014"
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            AppText {
                objectName: "channelNumber"
                width: parent.width
                text: pane.browse.numberText
                color: pane.accent
                wrapMode: Text.NoWrap
                font.pixelSize: 13
                font.weight: Font.Bold
            }
            AppText {
                width: parent.width
                text: LanguageScope.texts.tr("tv_programs")
                color: FixedColours.secondaryText
                wrapMode: Text.NoWrap
                font.pixelSize: 12
            }
        }
        AppText {
            id: nowText
            objectName: "nowText"
            x: 14
            y: lines.y + lines.height + 6
            width: card.width - 28
            height: Math.max(0, bottomLines.y - y - 6)
            text: pane.browse.nowText
            maximumLineCount: 3
            elide: Text.ElideRight
            font.pixelSize: 15
        }
        Column {
            id: bottomLines
            x: 14
            y: card.height - height - 12
            width: card.width - 28
            spacing: 6

            AppText {
                anchors.left: parent.left
                visible: pane.browse.hasNowProgramme
                text: pane.browse.nowTimeRange
                color: FixedColours.amberDark
                wrapMode: Text.NoWrap
                font.pixelSize: 12
            }
            ProgressStrip {
                width: parent.width
                height: 6
                value: pane.browse.nowProgress
                trackColor: FixedColours.withOpacity(FixedColours.white, 0.12)
            }
            AppText {
                objectName: "nextLine"
                visible: pane.browse.nextLine !== ""
                width: parent.width
                text: pane.browse.nextLine
                color: FixedColours.secondaryText
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 12
            }
            FocusableCard {
                id: guide
                objectName: "guideButton"
                anchors.left: parent.left
                visible: pane.browse.hasSelection
                cardEnabled: pane.browse.hasSelection
                width: guideLabel.implicitWidth + 36
                height: 36
                radius: 24
                onTapped: pane.browse.openGuide()
                Rectangle {
                    anchors.fill: parent
                    radius: 18
                    color: guide.focused ? pane.accent : FixedColours.withOpacity(FixedColours.white, 0.08)
                    border.width: guide.focused ? 2 : 0
                    border.color: FixedColours.amber
                    AppText {
                        id: guideLabel
                        anchors.centerIn: parent
                        text: LanguageScope.texts.tr("epg_guide")
                        color: guide.focused ? FixedColours.black : FixedColours.bodyText
                        wrapMode: Text.NoWrap
                        font.pixelSize: 13
                        font.weight: Font.Bold
                    }
                }
            }
        }
    }
}
