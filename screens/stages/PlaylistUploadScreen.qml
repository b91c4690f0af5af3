import QtQuick
import Tarvelion

// The upload stage: where and how to register a playlist for this device
// (the upload page as text and QR code, the device's MAC and key, three
// steps), with a reload, the language and a way out. The back key never
// pops it: it leaves as the third button does.
ScreenFrame {
    id: page
    objectName: "playlistUploadScreen"
    required property AppController controller

    StageScreenState {
        id: stage
        controller: page.controller
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            stage.leave()
            event.accepted = true
        }
    }

    // A window too low for the panel's minimum (the QR code at its smallest
    // beside the text column) scrolls rather than squeezing the panel under
    // the title.
    Flickable {
        id: scroller
        objectName: "uploadScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: sheet.height
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Item {
            id: sheet
            // The QR code's box at its smallest; the text column beside it
            // is scaled down to fit whatever height the panel has.
            readonly property real panelMinimum: 140 + 28 + 2 * panel.padding
            width: scroller.width
            height: Math.max(scroller.height,
                             header.height + sheet.panelMinimum + 14 + buttons.height + 8 + footer.height)

            Column {
                id: header
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 0
                BrandWordmark {
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: Sizing.clamp(0.068, page.windowHeight, 34, 52)
                }
                Item { width: 1; height: 6 }
                AppText {
                    objectName: "pageTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: LanguageScope.texts.tr("upload_title")
                    color: FixedColours.amber
                    font.pixelSize: 22
                    font.weight: Font.ExtraBold
                    wrapMode: Text.NoWrap
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                Item { width: 1; height: 14 }
            }

            DialogPanel {
                id: panel
                objectName: "uploadPanel"
                anchors.top: header.bottom
                anchors.bottom: buttons.top
                anchors.bottomMargin: 14
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width
                radius: 24
                padding: 22

                Item {
                    id: content
                    anchors.fill: parent
                    // The QR code follows the panel's inner height within bounds; the
                    // text column takes what is left, but never less than 320 px
                    // (then the column is scaled down as a whole, as it is when
                    // it is higher than the panel).
                    readonly property real qrSize: Sizing.clamp(0.78, height, 140, 228)
                    readonly property real gap: Sizing.clamp(0.04, width, 18, 36)
                    readonly property real textWidth: Math.max(width - qrSize - 80, 320)
                    readonly property real textRoom: Math.max(0, width - qrBox.width - gap)

                    Rectangle {
                        id: qrBox
                        objectName: "qrBox"
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        width: content.qrSize + 28
                        height: content.qrSize + 28
                        radius: 20
                        color: FixedColours.white
                        border.width: 2
                        border.color: FixedColours.withOpacity(ThemeScope.accent, 0.7)
                        QrCode {
                            objectName: "uploadQr"
                            x: 14
                            y: 14
                            width: content.qrSize
                            height: content.qrSize
                            text: stage.uploadUrl
                        }
                    }

                    Column {
                        id: details
                        objectName: "uploadDetails"
                        anchors.left: qrBox.right
                        anchors.leftMargin: content.gap
                        anchors.verticalCenter: parent.verticalCenter
                        width: content.textWidth
                        spacing: 0
                        transformOrigin: LanguageScope.rtl ? Item.Right : Item.Left
                        scale: Math.min(1, content.textRoom > 0 ? content.textRoom / content.textWidth : 1,
                                        height > 0 ? content.height / height : 1)

                        AppText {
                            objectName: "uploadAddress"
                            width: parent.width
                            text: LanguageScope.texts.tr("visit_label") + " " + stage.uploadUrl
                            color: ThemeScope.accent
                            font.pixelSize: 20
                            font.weight: Font.Bold
                            wrapMode: Text.WrapAnywhere
                        }
                        Item { width: 1; height: 16 }
                        UploadInfoRow {
                            objectName: "macRow"
                            width: parent.width
                            label: stage.infoLabel(LanguageScope.texts.tr("mac_label"))
                            value: stage.mac
                        }
                        Item { width: 1; height: 10 }
                        UploadInfoRow {
                            objectName: "deviceKeyRow"
                            width: parent.width
                            label: stage.infoLabel(LanguageScope.texts.tr("device_key_label"))
                            value: stage.deviceKey
                            large: true
                        }
                        Item { width: 1; height: 18 }
                        UploadStepRow { width: parent.width; number: 1; text: LanguageScope.texts.tr("upload_step_1") }
                        UploadStepRow { width: parent.width; number: 2; text: LanguageScope.texts.tr("upload_step_2") }
                        UploadStepRow { width: parent.width; number: 3; text: LanguageScope.texts.tr("upload_step_3") }
                    }
                }
            }

            ButtonRow {
                id: buttons
                anchors.bottom: footer.top
                anchors.bottomMargin: 8
                anchors.left: parent.left
                anchors.right: parent.right
                TvButton {
                    objectName: "reloadButton"
                    autofocus: true
                    icon: "\u21BB"
                    label: LanguageScope.texts.tr("reload_playlist")
                    onPressed: stage.reload()
                }
                TvButton {
                    objectName: "languageButton"
                    label: LanguageScope.texts.tr("language_named", {code: LanguageScope.language.toUpperCase()})
                    onPressed: stage.changeLanguage()
                }
                TvButton {
                    objectName: "leaveButton"
                    label: LanguageScope.texts.tr(stage.canGoBack ? "back" : "exit")
                    onPressed: stage.leave()
                }
            }

            DeviceFooter {
                id: footer
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                mac: stage.mac
                date: stage.footerDate
            }
        }
    }
}
