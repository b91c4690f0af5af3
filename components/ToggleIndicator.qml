import QtQuick
import Tarvelion

// A switch look: 46 x 26 track, the knob at the end for true. With a
// duration the track colour and the knob move over that time.
Rectangle {
    id: toggle
    property bool value: false
    property color activeColor: ThemeScope.accent
    property int duration: 0
    implicitWidth: 46
    implicitHeight: 26
    radius: 13
    color: value ? activeColor : FixedColours.switchOff
    Behavior on color {
        enabled: toggle.duration > 0
        ColorAnimation { duration: toggle.duration }
    }

    Rectangle {
        objectName: "knob"
        width: 20; height: 20; radius: 10
        color: FixedColours.white
        anchors.verticalCenter: parent.verticalCenter
        // On is toward the end edge: the left in right-to-left.
        x: toggle.value !== toggle.LayoutMirroring.enabled ? toggle.width - width - 3 : 3
        Behavior on x {
            enabled: toggle.duration > 0
            NumberAnimation { duration: toggle.duration }
        }
    }
}
