import QtQuick
import Tarvelion

// The notice line at the bottom of the page (see ToastHost).
Rectangle {
    id: toast
    anchors.left: parent.left
    anchors.right: parent.right
    anchors.bottom: parent.bottom
    height: visible ? line.implicitHeight + 28 : 0
    visible: ToastHost.showing
    color: FixedColours.toastFill

    AppText {
        id: line
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        verticalAlignment: Text.AlignVCenter
        text: ToastHost.message
        font.pixelSize: 15
        maximumLineCount: 2
        elide: Text.ElideRight
    }
}
