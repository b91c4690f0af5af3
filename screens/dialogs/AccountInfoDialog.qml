pragma ComponentBehavior: Bound
import QtQuick
import Tarvelion

// What support and playlist registration need: the MAC address, version,
// playlist name, device key, engine, and a QR code of the upload page. The
// values are those of the moment the dialog opened.
FocusScope {
    id: dialog
    objectName: "accountDialog"
    property AppController controller: null

    readonly property real windowWidth: Window.width > 0 ? Window.width : 1280
    readonly property real windowHeight: Window.height > 0 ? Window.height : 720

    implicitWidth: panel.width
    implicitHeight: panel.height

    // The values are taken when the controller arrives and not followed after.
    AccountDialogModel {
        id: account
        controller: dialog.controller
    }

    DialogPanel {
        id: panel
        width: Math.min(980, dialog.windowWidth * 0.92)
        height: Math.min(body.implicitHeight + 44, dialog.windowHeight * 0.92)
        radius: 22
        borderColor: Qt.rgba(1, 0.757, 0.027, 0.55)
        borderWidth: 1

        Column {
            id: body
            x: 22
            y: 22
            width: panel.width - 44
            spacing: 14

            BrandWordmark {
                objectName: "accountWordmark"
                anchors.left: parent.left
                size: 36
            }
            AppText {
                width: parent.width
                text: LanguageScope.texts.tr("information")
                font.pixelSize: 20
                font.weight: Font.Black
            }

            Row {
                id: parts
                width: parent.width
                spacing: 16
                readonly property real sectionWidth: (width - qr.width - 2 * spacing) / 2

                InfoSection {
                    objectName: "aboutApp"
                    width: parts.sectionWidth
                    title: LanguageScope.texts.tr("about_app")
                    rows: [
                        {label: LanguageScope.texts.tr("your_mac_address"), value: account.macAddress},
                        {label: LanguageScope.texts.tr("version"), value: "v1.0.1"}
                    ]
                }
                InfoSection {
                    objectName: "aboutList"
                    width: parts.sectionWidth
                    title: LanguageScope.texts.tr("about_list")
                    rows: [
                        {label: LanguageScope.texts.tr("playlist_name"), value: account.playlistName},
                        {label: LanguageScope.texts.tr("device_key"), value: account.deviceKey},
                        {label: LanguageScope.texts.tr("player_engine"), value: "libmpv"}
                    ]
                }
                Column {
                    id: qr
                    width: 180
                    spacing: 8
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 150 + 16
                        height: 150 + 16
                        color: FixedColours.white
                        QrCode {
                            objectName: "uploadQr"
                            x: 8
                            y: 8
                            width: 150
                            height: 150
                            text: account.uploadUrl
                        }
                    }
                    AppText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: LanguageScope.texts.tr("update_list")
                        font.pixelSize: 13
                    }
                }
            }

            Item { width: 1; height: 2 }
            TvButton {
                objectName: "closeAccount"
                anchors.left: parent.left
                emerald: true
                autofocus: true
                label: LanguageScope.texts.tr("close")
                onPressed: DialogHost.closeTop()
            }
        }
    }
}
