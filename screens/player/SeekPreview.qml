import QtQuick
import Tarvelion

// The bubble over the seek bar while a preview is under way: the target and
// the duration, and under them the key step or the drag's offset.
Rectangle {
    id: bubble
    required property PlayerScreenState playerState

    width: column.implicitWidth + 36
    height: column.implicitHeight + 20
    radius: 14
    color: FixedColours.withOpacity(ThemeScope.background, 0.92)
    border.width: 1.8
    border.color: FixedColours.amber

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 4
        Text {
            objectName: "seekPreviewTimes"
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: bubble.playerState.previewText
            font.pixelSize: 22
            font.weight: Font.Black
            color: FixedColours.amber
        }
        Text {
            objectName: "seekPreviewOffset"
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: bubble.playerState.offsetLabel
            font.pixelSize: 14
            font.bold: true
            color: FixedColours.amberDark
        }
    }
}
