import QtQuick
import Tarvelion

// The home stage. Until the home screen itself lands this page shows the
// wordmark only: the stage routing is what leads here.
ScreenFrame {
    id: page
    required property AppController controller

    AppText {
        objectName: "pageTitle"
        anchors.left: parent.left
        anchors.top: parent.top
        text: "Tarvelion"
        font.pixelSize: 40
        font.weight: Font.ExtraBold
        wrapMode: Text.NoWrap
    }
}
