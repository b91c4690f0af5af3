import QtQuick
import Tarvelion

// The maintenance stage: the pause explained, a retry and the language. The
// back key never pops it: it closes the app.
ScreenFrame {
    id: page
    objectName: "maintenanceScreen"
    required property AppController controller

    StageScreenState {
        id: stage
        controller: page.controller
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            stage.exitApp()
            event.accepted = true
        }
    }

    Column {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0
        BrandWordmark {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 48
        }
        Item { width: 1; height: 16 }
        AppText {
            objectName: "pageTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: LanguageScope.texts.tr("maint_title")
            font.pixelSize: 26
            font.weight: Font.ExtraBold
        }
        Item { width: 1; height: 12 }
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: LanguageScope.texts.tr("maint_sub")
            color: FixedColours.secondaryText
            font.pixelSize: 18
        }
    }

    ButtonRow {
        anchors.bottom: footer.top
        anchors.bottomMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        TvButton {
            objectName: "retryButton"
            autofocus: true
            icon: "\u21BB"
            label: LanguageScope.texts.tr("retry")
            onPressed: stage.retry()
        }
        TvButton {
            objectName: "languageButton"
            label: LanguageScope.texts.tr("language_named", {code: LanguageScope.language.toUpperCase()})
            onPressed: stage.changeLanguage()
        }
    }

    DeviceFooter {
        id: footer
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        mac: stage.mac
    }
}
