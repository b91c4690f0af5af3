import QtQuick
import Tarvelion

// The parental control dialog: the enable switch, the change-PIN button and
// close. It follows the stored flag at once.
FocusScope {
    id: dialog
    objectName: "parentalDialog"

    property AppController controller: null

    readonly property real windowWidth: Window.width > 0 ? Window.width : 1280
    readonly property real windowHeight: Window.height > 0 ? Window.height : 720

    implicitWidth: panel.width
    implicitHeight: panel.height

    ParentalDialogModel {
        id: model
        controller: dialog.controller
    }

    DialogPanel {
        id: panel
        // At most 520, and inside a narrow window.
        width: Math.min(520, dialog.windowWidth * 0.92)
        height: Math.min(body.implicitHeight + 2 * 22, 0.85 * dialog.windowHeight)
        radius: 20
        borderColor: FixedColours.withOpacity(FixedColours.amber, 0.55)
        borderWidth: 1

        Flickable {
            anchors.fill: parent
            anchors.margins: 22
            contentWidth: width
            contentHeight: body.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            interactive: contentHeight > height

            Column {
                id: body
                width: parent.width
                spacing: 16

                Row {
                    anchors.left: parent.left
                    spacing: 12
                    LockIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        size: 26
                    }
                    AppText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: LanguageScope.texts.tr("parental")
                        font.pixelSize: 22
                        font.weight: Font.Black
                        wrapMode: Text.NoWrap
                    }
                }

                ParentalToggleRow {
                    objectName: "parentalToggle"
                    width: parent.width
                    value: model.enabled
                    onTapped: model.toggleEnabled()
                }

                TvButton {
                    objectName: "changePin"
                    anchors.left: parent.left
                    label: LanguageScope.texts.tr("change_pin")
                    onPressed: model.changePin()
                }

                Item {
                    width: parent.width
                    height: closeButton.implicitHeight
                    TvButton {
                        id: closeButton
                        objectName: "closeParental"
                        anchors.right: parent.right
                        primary: true
                        label: LanguageScope.texts.tr("close")
                        onPressed: model.close()
                    }
                }
            }
        }
    }
}
