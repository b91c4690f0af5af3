pragma ComponentBehavior: Bound
import QtQuick
import Tarvelion

// "Leave the app?": stay (focused) closes with false, exit with true.
FocusScope {
    id: dialog
    objectName: "exitDialog"
    implicitWidth: panel.width
    implicitHeight: panel.height

    DialogPanel {
        id: panel
        width: 480
        height: body.implicitHeight + 2 * 24
        radius: 20

        Column {
            id: body
            x: 24
            y: 24
            width: panel.width - 48
            spacing: 0

            AppText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: LanguageScope.texts.tr("exit_title")
                font.pixelSize: 22
                font.weight: Font.Black
            }
            Item { width: 1; height: 10 }
            AppText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: LanguageScope.texts.tr("exit_sub")
                color: FixedColours.secondaryText
            }
            Item { width: 1; height: 18 }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                TvButton {
                    objectName: "stay"
                    emerald: true
                    autofocus: true
                    label: LanguageScope.texts.tr("stay")
                    onPressed: DialogHost.closeTopWith(false)
                }
                TvButton {
                    objectName: "exit"
                    label: LanguageScope.texts.tr("exit")
                    onPressed: DialogHost.closeTopWith(true)
                }
            }
        }
    }
}
