pragma ComponentBehavior: Bound
import QtQuick
import Tarvelion

// The PIN pad: lock, title, subtitle, four dots, the error line and the key
// grid, in a panel that shakes after a wrong entry. All logic is in
// PinPadDialogState; this view binds to it and hands it the keys.
FocusScope {
    id: dialog
    objectName: "pinPadDialog"

    property string title: ""
    property string subtitle: ""
    property PinCheck check: null

    readonly property real windowWidth: Window.width > 0 ? Window.width : 1280
    readonly property real windowHeight: Window.height > 0 ? Window.height : 720
    readonly property pinPadMetrics metrics: pad.metricsFor(windowWidth, windowHeight)
    readonly property alias padState: pad

    implicitWidth: panel.width
    implicitHeight: panel.height

    PinPadDialogState {
        id: pad
        check: dialog.check
        window: dialog.Window.window
    }

    // Escape belongs to the pad (it closes with false), not to the popup.
    Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_Escape }
    Keys.onPressed: (event) => { event.accepted = pad.handleKey(event.key, event.isAutoRepeat, keyGrid.activeFocus) }

    DialogPanel {
        id: panel
        objectName: "pinPadPanel"
        x: pad.shakeOffset
        width: dialog.metrics.panelMaxWidth
        height: Math.min(body.implicitHeight + 2 * dialog.metrics.marginV, dialog.metrics.panelMaxHeight)
        radius: 20
        borderColor: FixedColours.withOpacity(FixedColours.amber, 0.7)
        borderWidth: 1

        Flickable {
            anchors.fill: parent
            anchors.leftMargin: dialog.metrics.marginH
            anchors.rightMargin: dialog.metrics.marginH
            anchors.topMargin: dialog.metrics.marginV
            anchors.bottomMargin: dialog.metrics.marginV
            contentWidth: width
            contentHeight: body.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            interactive: contentHeight > height

            Column {
                id: body
                width: parent.width

                LockIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: dialog.metrics.iconSize
                }
                Item { width: 1; height: dialog.metrics.iconGap }
                AppText {
                    objectName: "pinTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: dialog.title
                    font.pixelSize: dialog.metrics.titleSize
                    font.weight: Font.Black
                }
                Item { width: 1; height: 4; visible: dialog.subtitle !== "" }
                AppText {
                    objectName: "pinSubtitle"
                    visible: dialog.subtitle !== ""
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: dialog.subtitle
                    color: FixedColours.secondaryText
                    font.pixelSize: dialog.metrics.subtitleSize
                }
                Item { width: 1; height: dialog.metrics.dotsGap }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    Repeater {
                        model: 4
                        delegate: Item {
                            id: dotBox
                            required property int index
                            objectName: "pinDot" + index
                            readonly property bool filled: index < pad.filled
                            width: dialog.metrics.dotSize + 12
                            height: dialog.metrics.dotSize
                            Rectangle {
                                anchors.centerIn: parent
                                width: dialog.metrics.dotSize
                                height: width
                                radius: width / 2
                                color: dotBox.filled ? FixedColours.amber : "transparent"
                                border.width: 1.8
                                border.color: FixedColours.amber
                            }
                        }
                    }
                }
                Item { width: 1; height: 6; visible: pad.errorText !== "" }
                AppText {
                    objectName: "pinError"
                    visible: pad.errorText !== ""
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: pad.errorText
                    color: FixedColours.alertRed
                    font.pixelSize: 13
                    font.weight: Font.Bold
                }
                Item { width: 1; height: dialog.metrics.keysGap }

                FocusScope {
                    id: keyGrid
                    objectName: "pinKeys"
                    focus: true
                    width: parent.width
                    height: keyRows.implicitHeight

                    Column {
                        id: keyRows
                        width: parent.width
                        spacing: dialog.metrics.keySpacing
                        Repeater {
                            model: [["1", "2", "3"], ["4", "5", "6"], ["7", "8", "9"], ["C", "0", "OK"]]
                            delegate: Row {
                                id: keyRow
                                required property var modelData
                                spacing: dialog.metrics.keySpacing
                                Repeater {
                                    model: keyRow.modelData
                                    delegate: PinPadKey {
                                        required property string modelData
                                        objectName: "pinKey" + modelData
                                        width: (keyRows.width - 2 * dialog.metrics.keySpacing) / 3
                                        height: dialog.metrics.keyHeight
                                        autofocus: modelData === "1"
                                        confirm: modelData === "OK"
                                        small: modelData === "C" || modelData === "OK"
                                        labelSize: dialog.metrics.numeralSize
                                        label: modelData === "C" ? LanguageScope.texts.tr("pin_clear")
                                             : modelData === "OK" ? LanguageScope.texts.tr("pin_confirm") : modelData
                                        onTapped: pad.pressKey(modelData)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
