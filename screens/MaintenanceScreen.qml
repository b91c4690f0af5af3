import QtQuick
import Tarvelion

// The maintenance stage. Until the maintenance screen itself lands this page
// shows its title and line only.
ScreenFrame {
    id: page
    required property AppController controller

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 12
        AppText {
            objectName: "pageTitle"
            width: parent.width
            text: LanguageScope.texts.tr("maint_title")
            font.pixelSize: 40
            font.weight: Font.ExtraBold
        }
        AppText {
            width: parent.width
            text: LanguageScope.texts.tr("maint_sub")
            color: FixedColours.secondaryText
            font.pixelSize: 20
        }
    }
}
