import QtQuick

// A 6 px pill-shaped bar: the track, and amber from the start across value x width.
Item {
    id: strip
    property real value: 0
    property color trackColor: "#33FFFFFF"
    readonly property real clamped: Math.max(0, Math.min(1, value))
    implicitHeight: 6
    height: 6
    clip: true

    Rectangle {
        anchors.fill: parent
        radius: 3
        color: strip.trackColor
    }
    Rectangle {
        objectName: "bar"
        // Fills from the left edge in either text direction.
        x: 0
        height: parent.height
        width: strip.width * strip.clamped
        visible: width > 0
        radius: 3
        color: "#FFFFC107"
    }
}
