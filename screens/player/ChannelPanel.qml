pragma ComponentBehavior: Bound
import QtQuick
import Tarvelion

// The channel side panel for zapping without leaving the player: the rows of
// the zapping list, the highlighted one kept in view, and now/next of the
// current channel under them.
Rectangle {
    id: panel
    objectName: "channelPanel"
    required property PlayerScreenState playerState

    width: 460
    color: FixedColours.withOpacity(FixedColours.panel, 0.96)

    // After the next frame: the list has just been filled and shown.
    function scrollToHighlight() {
        scrollTimer.restart()
    }
    Timer {
        id: scrollTimer
        interval: 0
        onTriggered: panel.jumpToHighlight()
    }
    function jumpToHighlight() {
        const maxOffset = Math.max(0, list.contentHeight - list.height)
        list.contentY = panel.playerState.scrollOffsetFor(panel.playerState.panelIndex, maxOffset)
    }

    Rectangle {
        anchors.right: parent.right
        width: 2
        height: parent.height
        color: FixedColours.amber
    }

    Item {
        id: header
        anchors.left: parent.left
        width: parent.width - 2
        height: 56
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 22
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: LanguageScope.texts.tr("channels")
            font.pixelSize: 18
            font.weight: Font.Black
            font.letterSpacing: 1.6
            color: FixedColours.amber
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: FixedColours.withOpacity(FixedColours.white, 0.08)
        }
    }

    ListView {
        id: list
        objectName: "channelList"
        anchors.top: header.bottom
        anchors.bottom: footer.top
        anchors.left: parent.left
        width: parent.width - 2
        clip: true
        model: panel.playerState.panelModel
        boundsBehavior: Flickable.StopAtBounds

        delegate: FocusableCard {
            id: row
            required property int index
            required property string name
            required property string categoryId
            required property string icon
            required property string number
            required property string entryId
            readonly property bool highlighted: index === panel.playerState.panelIndex
                                                || entryId === panel.playerState.currentItemId
            readonly property bool lit: highlighted || focused

            objectName: "panelRow" + index
            width: ListView.view.width
            height: 67
            onTapped: panel.playerState.playPanelEntry(row.index)

            Rectangle {
                anchors.fill: parent
                color: row.lit ? ThemeScope.accent : "transparent"

                ChannelLogo {
                    id: logo
                    anchors.left: parent.left
                    anchors.leftMargin: 18
                    anchors.verticalCenter: parent.verticalCenter
                    size: 36
                    icon: row.icon
                }
                Column {
                    anchors.left: logo.right
                    anchors.leftMargin: 12
                    anchors.right: pill.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        text: row.name
                        elide: Text.ElideRight
                        font.pixelSize: 16
                        font.bold: true
                        color: row.lit ? ThemeScope.onAccent : FixedColours.bodyText
                    }
                    Text {
                        visible: row.categoryId !== ""
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        text: row.categoryId
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: row.lit ? ThemeScope.onAccent : FixedColours.secondaryText
                    }
                }
                Rectangle {
                    id: pill
                    anchors.right: parent.right
                    anchors.rightMargin: 18
                    anchors.verticalCenter: parent.verticalCenter
                    width: numberText.implicitWidth + 16
                    height: 26
                    radius: 13
                    color: row.lit ? FixedColours.withOpacity(ThemeScope.onAccent, 0.12)
                                   : FixedColours.withOpacity(ThemeScope.background, 0.4)
                    Text {
                        id: numberText
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: row.number
                        font.pixelSize: 13
                        font.weight: Font.Black
                        color: row.lit ? ThemeScope.onAccent : FixedColours.amberDark
                    }
                }
            }
        }
    }

    Item {
        id: footer
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        width: parent.width - 2
        height: footerText.text === "" ? 0 : footerText.implicitHeight + 16
        Text {
            id: footerText
            objectName: "panelNowNext"
            x: 18
            y: 8
            width: parent.width - 36
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            text: panel.playerState.panelNowNextText
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            font.pixelSize: 13
            color: FixedColours.amberDark
        }
    }
}
