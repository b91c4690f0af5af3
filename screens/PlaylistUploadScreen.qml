import QtQuick
import Tarvelion

// The upload stage (the device has no playlist yet). Until the upload screen
// itself lands this page shows its title only.
ScreenFrame {
    id: page
    required property AppController controller

    AppText {
        objectName: "pageTitle"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        text: LanguageScope.texts.tr("upload_title")
        font.pixelSize: 40
        font.weight: Font.ExtraBold
    }
}
