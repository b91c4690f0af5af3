import QtQuick
import Tarvelion

// A numbered step line of the upload screen.
Item {
    id: step
    property int number: 1
    property string text: ""
    implicitWidth: circle.width + 10 + label.implicitWidth
    implicitHeight: Math.max(circle.height, label.implicitHeight) + 10

    Rectangle {
        id: circle
        width: 28; height: 28; radius: 14
        anchors.left: parent.left
        y: (parent.height - 10 - height) / 2
        color: ThemeScope.accent
        AppText {
            anchors.centerIn: parent
            text: String(step.number)
            color: ThemeScope.onAccent
            font.weight: Font.ExtraBold
            wrapMode: Text.NoWrap
        }
    }
    AppText {
        id: label
        anchors.left: circle.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.verticalCenter: circle.verticalCenter
        text: step.text
        font.pixelSize: 18
        font.weight: Font.DemiBold
    }
}
