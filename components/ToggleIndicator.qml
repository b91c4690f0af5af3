import QtQuick
import Tarvelion

// A switch look: 46 x 26 track, the knob at the end for true.
Rectangle {
    id: toggle
    property bool value: false
    property color onColor: ThemeScope.accent
    implicitWidth: 46
    implicitHeight: 26
    radius: 13
    color: value ? onColor : "#FF3A4450"

    Rectangle {
        objectName: "knob"
        width: 20; height: 20; radius: 10
        color: "white"
        anchors.verticalCenter: parent.verticalCenter
        x: toggle.value ? toggle.width - width - 3 : 3
        Behavior on x { NumberAnimation { duration: 160 } }
    }
}
