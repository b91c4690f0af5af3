import QtQuick
import Tarvelion

// The header clock; it refreshes every 15 s only while it is on screen. A
// screen that keeps its own clock (on the controller's clock) hands in its
// text, and the chip's own timer stays off.
Rectangle {
    id: chip
    readonly property alias clock: clockState
    property string time: ""
    color: FixedColours.panel
    radius: 8
    implicitWidth: Math.max(64, label.implicitWidth + 16)
    implicitHeight: label.implicitHeight + 8

    ClockChipState {
        id: clockState
        active: chip.time === "" && chip.visible && chip.Window.window !== null
                && chip.Window.visibility !== Window.Hidden && chip.Window.visibility !== Window.Minimized
    }
    AppText {
        id: label
        objectName: "clockText"
        anchors.centerIn: parent
        text: chip.time !== "" ? chip.time : clockState.text
        wrapMode: Text.NoWrap
        font.pixelSize: 16
        font.weight: Font.Bold
        lineHeight: 1.1
    }
}
