import QtQuick
import Tarvelion

// The radios tile: the radio icon over the label, centred and scaled down to
// fit; as the hero layout's pill, one row of icon and label.
HomeTileFrame {
    id: tile
    objectName: "radioTile"
    property bool pill: false

    kind: "radio"
    radius: pill ? 999 : 16

    Item {
        anchors.fill: parent

        Column {
            id: stacked
            visible: !tile.pill
            anchors.centerIn: parent
            spacing: 8
            scale: implicitWidth > 0 && implicitHeight > 0
                   ? Math.min(1, (tile.width - 16) / implicitWidth, (tile.height - 16) / implicitHeight) : 1
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "\uD83D\uDCFB"
                color: FixedColours.amber
                wrapMode: Text.NoWrap
                font.pixelSize: 44
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: LanguageScope.texts.tr("radios")
                wrapMode: Text.NoWrap
                font.pixelSize: 22
                font.weight: Font.ExtraBold
            }
        }
        Row {
            visible: tile.pill
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 16
            spacing: 10
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: "\uD83D\uDCFB"
                color: FixedColours.amber
                wrapMode: Text.NoWrap
                font.pixelSize: 22
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: LanguageScope.texts.tr("radios")
                wrapMode: Text.NoWrap
                font.pixelSize: 18
                font.weight: Font.ExtraBold
            }
        }
    }
}
