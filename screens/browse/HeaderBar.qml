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
        anchors.left: parent.left
        anchors.leftMargin: 6
        width: 118
        height: 24
        anchors.verticalCenter: parent.verticalCenter
        clip: true
        // The wordmark is drawn the same way in either direction.
        BrandWordmark {
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            anchors.centerIn: parent
            size: 18
            scale: Math.min(1, mark.width / Math.max(1, implicitWidth), mark.height / Math.max(1, implicitHeight))
        }
    }

    ClockChip {
        id: clock
        anchors.left: mark.right
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
    }

    Rectangle {
        id: pill
        anchors.left: clock.right
        anchors.leftMargin: 8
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

    // The entry's name gets what the chips leave (at least 160 px), at most
    // its own width.
    readonly property real chipsMin: 160
    readonly property real afterPill: 6 + mark.width + 8 + clock.width + 8 + pill.width + 8
    AppText {
        id: subtitleText
        objectName: "headerSubtitle"
        visible: bar.subtitle !== ""
        anchors.left: pill.right
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, Math.min(implicitWidth, bar.width - 6 - bar.afterPill - 8 - bar.chipsMin))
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
        anchors.left: subtitleText.visible ? subtitleText.right : pill.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 6
        height: 32
        anchors.verticalCenter: parent.verticalCenter
        readonly property real share: Math.max(0, width - 6) / 5

        Rectangle {
            id: playlistChip
            anchors.left: parent.left
            width: chips.share * 3
            height: 32
            radius: 8
            color: FixedColours.panel
            clip: true
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0
                AppText {
                    id: playlistLabel
                    text: LanguageScope.texts.tr("current_playlist") + " "
                    wrapMode: Text.NoWrap
                    font.pixelSize: 12
                }
                AppText {
                    objectName: "headerPlaylist"
                    // A long name ends in an ellipsis inside the chip.
                    width: Math.max(0, Math.min(implicitWidth, playlistChip.width - 20 - playlistLabel.implicitWidth))
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: bar.playlistName
                    color: FixedColours.amberDark
                    wrapMode: Text.NoWrap
                    font.pixelSize: 12
                    font.weight: Font.Black
                }
            }
        }
        Rectangle {
            anchors.left: playlistChip.right
            anchors.leftMargin: 6
            width: chips.share * 2
            height: 32
            radius: 8
            color: FixedColours.panel
            AppText {
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: "v1.0.1"
                wrapMode: Text.NoWrap
                font.pixelSize: 12
            }
        }
    }
}
