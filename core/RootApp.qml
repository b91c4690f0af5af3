import QtQuick
import Tarvelion

// The root of the app: a splash until the first load has ended, then the
// screen of the current stage.
Rectangle {
    id: root
    required property AppController controller
    color: "#FF05080E"

    Text {
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: "Tarvelion"
        color: "#FFF8FAFC"
        font.pixelSize: Math.max(24, Math.min(72, root.width * 0.04))
        font.weight: Font.DemiBold
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.height * 0.08
        textFormat: Text.PlainText
        text: root.controller.loading ? "…" : ""
        color: "#FFB8C0CC"
        font.pixelSize: 28
    }
}
