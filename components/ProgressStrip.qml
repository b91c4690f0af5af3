import QtQuick
import Tarvelion

// A 6 px bar clipped to a pill: the track across the whole width and, over
// it from the start edge (the right in right-to-left), amber across value x
// width. The amber part is the pill itself cut off at value x width, so its
// end is straight, not rounded.
Item {
    id: strip
    property real value: 0
    required property color trackColor
    readonly property real clamped: Math.max(0, Math.min(1, value))
    implicitHeight: 6
    height: 6

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: strip.trackColor
    }
    Item {
        objectName: "bar"
        anchors.left: parent.left
        width: strip.width * strip.clamped
        height: parent.height
        clip: true
        visible: width > 0

        Rectangle {
            anchors.left: parent.left
            width: strip.width
            height: strip.height
            radius: height / 2
            color: FixedColours.amber
        }
    }
}
