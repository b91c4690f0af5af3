import QtQuick
import Tarvelion

// A padlock drawn in one colour: a rounded shackle over a solid body with a
// keyhole.
Item {
    id: icon
    property real size: 24
    property color color: FixedColours.amber
    implicitWidth: size
    implicitHeight: size

    // The shackle: the top half of a rounded ring.
    Item {
        x: icon.size * 0.24
        y: icon.size * 0.04
        width: icon.size * 0.52
        height: icon.size * 0.44
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height * 1.6
            radius: width / 2
            color: "transparent"
            border.width: Math.max(1.5, icon.size * 0.1)
            border.color: icon.color
        }
    }
    Rectangle {
        x: icon.size * 0.14
        y: icon.size * 0.42
        width: icon.size * 0.72
        height: icon.size * 0.54
        radius: icon.size * 0.1
        color: icon.color
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height * 0.3
            width: Math.max(2, icon.size * 0.1)
            height: parent.height * 0.4
            radius: width / 2
            color: FixedColours.panel
        }
    }
}
