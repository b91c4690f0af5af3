import QtQuick
import Tarvelion

// The browse page's top bar: wordmark, clock, the section title pill, the
// current entry's name and two chips (playlist and version) sharing the rest
// of the width 3 : 2.
Item {
    id: bar
    required property AppController controller
    required property string title
    required property string subtitle
    property string playlistName: ""
    property color titleColour: ThemeScope.accent

    implicitHeight: 44
    height: 44

    Item {
        id: mark
        x: 6
        width: 118
        height: 24
        anchors.verticalCenter: parent.verticalCenter
        clip: true
        BrandWordmark {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            size: 18
            scale: Math.min(1, mark.width / Math.max(1, implicitWidth), mark.height / Math.max(1, implicitHeight))
            transformOrigin: Item.Left
        }
    }

    ClockChip {
        id: clock
        x: mark.x + mark.width + 8
        anchors.verticalCenter: parent.verticalCenter
    }

    Rectangle {
        id: pill
        x: clock.x + clock.width + 8
        anchors.verticalCenter: parent.verticalCenter
        height: titleText.implicitHeight + 8
        width: titleText.implicitWidth + 20
        radius: height / 2
        color: bar.titleColour
        AppText {
            id: titleText
            objectName: "headerTitle"
            anchors.centerIn: parent
            text: bar.title
            color: FixedColours.black
            wrapMode: Text.NoWrap
            font.pixelSize: 12
            font.weight: Font.Black
        }
    }

    // The entry's name gets what the chips leave, at most its own width.
    readonly property real afterPill: pill.x + pill.width + (subtitleText.visible ? 8 : 0)
    readonly property real chipsMin: 160
    AppText {
        id: subtitleText
        objectName: "headerSubtitle"
        visible: bar.subtitle !== ""
        x: pill.x + pill.width + 8
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, Math.min(implicitWidth, bar.width - 6 - x - 8 - bar.chipsMin))
        text: bar.subtitle
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 9
        font.pixelSize: 12
        font.weight: Font.Bold
    }

    Item {
        id: chips
        x: (subtitleText.visible ? subtitleText.x + subtitleText.width : pill.x + pill.width) + 8
        width: Math.max(0, bar.width - 6 - x)
        height: 32
        anchors.verticalCenter: parent.verticalCenter
        readonly property real share: Math.max(0, width - 6) / 5

        Rectangle {
            width: chips.share * 3
            height: 32
            radius: 8
            color: FixedColours.panel
            clip: true
            Row {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0
                AppText {
                    text: LanguageScope.texts.tr("current_playlist") + " "
                    wrapMode: Text.NoWrap
                    font.pixelSize: 12
                }
                AppText {
                    objectName: "headerPlaylist"
                    text: bar.playlistName
                    color: FixedColours.amberDark
                    wrapMode: Text.NoWrap
                    font.pixelSize: 12
                    font.weight: Font.Black
                }
            }
        }
        Rectangle {
            x: chips.share * 3 + 6
            width: chips.share * 2
            height: 32
            radius: 8
            color: FixedColours.panel
            AppText {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                text: "v1.0.1"
                wrapMode: Text.NoWrap
                font.pixelSize: 12
            }
        }
    }
}
