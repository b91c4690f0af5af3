pragma ComponentBehavior: Bound
import QtQuick
import Tarvelion

// The diagnostic log, oldest first, following every new line and clear, with
// copy, clear and close.
FocusScope {
    id: dialog
    objectName: "diagnosticsDialog"

    readonly property real windowWidth: Window.width > 0 ? Window.width : 1280
    readonly property real windowHeight: Window.height > 0 ? Window.height : 720

    implicitWidth: panel.width
    implicitHeight: panel.height

    DiagnosticsLogModel { id: log }

    DialogPanel {
        id: panel
        width: Math.min(860, dialog.windowWidth * 0.92)
        height: Math.min(620, dialog.windowHeight * 0.9)
        radius: 22

        Column {
            x: 22
            y: 22
            width: panel.width - 44
            height: panel.height - 44
            spacing: 14

            Row {
                id: header
                width: parent.width
                spacing: 10
                AppText {
                    id: receipt
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u2630"
                    color: FixedColours.amber
                    font.pixelSize: 22
                    wrapMode: Text.NoWrap
                }
                AppText {
                    anchors.verticalCenter: parent.verticalCenter
                    width: header.width - receipt.width - count.width - 2 * header.spacing
                    text: LanguageScope.texts.tr("diagnostics")
                    font.pixelSize: 20
                    font.weight: Font.Black
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                }
                AppText {
                    id: count
                    objectName: "logCount"
                    anchors.verticalCenter: parent.verticalCenter
                    text: String(log.count)
                    color: FixedColours.secondaryText
                    font.weight: Font.DemiBold
                    wrapMode: Text.NoWrap
                }
            }

            Rectangle {
                id: box
                width: parent.width
                height: parent.height - header.height - footer.height - 2 * parent.spacing
                radius: 12
                color: Qt.rgba(0, 0, 0, 0.55)
                border.width: 1
                border.color: FixedColours.faintRing

                ListView {
                    id: lines
                    objectName: "logLines"
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    anchors.topMargin: 10
                    anchors.bottomMargin: 10
                    clip: true
                    visible: log.count > 0
                    model: log
                    delegate: AppText {
                        required property string line
                        required property string level
                        width: ListView.view.width
                        bottomPadding: 6
                        text: line
                        font.family: "Consolas"
                        font.pixelSize: 12
                        lineHeight: 1.35
                        color: level === "error" ? FixedColours.alertRed : level === "warn" ? FixedColours.amber : FixedColours.infoGreen
                    }
                }
                AppText {
                    objectName: "logsEmpty"
                    anchors.centerIn: parent
                    visible: log.count === 0
                    text: LanguageScope.texts.tr("logs_empty")
                    color: FixedColours.secondaryText
                    wrapMode: Text.NoWrap
                }
            }

            Item {
                id: footer
                width: parent.width
                height: Math.max(copyButton.implicitHeight, closeCard.implicitHeight)

                Row {
                    spacing: 10
                    // Anchored at the start so that it mirrors with Close.
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    TvButton {
                        id: copyButton
                        objectName: "copyLogs"
                        primary: true
                        autofocus: true
                        icon: "\u2398"
                        label: LanguageScope.texts.tr("copy_logs")
                        onPressed: log.copyToClipboard(dialog)
                    }
                    TvButton {
                        objectName: "clearLogs"
                        icon: "\u2715"
                        label: LanguageScope.texts.tr("clear_logs")
                        onPressed: log.clearLog()
                    }
                }

                FocusableCard {
                    id: closeCard
                    objectName: "closeLogs"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    radius: 24
                    border: true
                    implicitWidth: closeBox.implicitWidth
                    implicitHeight: closeBox.implicitHeight
                    width: implicitWidth
                    height: implicitHeight
                    onTapped: DialogHost.closeTop()
                    Rectangle {
                        id: closeBox
                        anchors.fill: parent
                        implicitWidth: closeText.implicitWidth + 32
                        implicitHeight: closeText.implicitHeight + 20
                        radius: 24
                        color: "transparent"
                        border.width: 1
                        border.color: closeCard.focused ? FixedColours.amber : FixedColours.faintRing
                        AppText {
                            id: closeText
                            anchors.centerIn: parent
                            text: LanguageScope.texts.tr("close")
                            font.weight: Font.Bold
                            wrapMode: Text.NoWrap
                            color: closeCard.focused ? FixedColours.amber : FixedColours.bodyText
                        }
                    }
                }
            }
        }
    }
}
