pragma ComponentBehavior: Bound
import QtQuick
import Tarvelion

// Bottom-aligned bars that bounce while playing and rest at 18 % of the
// height when not. The motion runs only while playing and on screen.
Item {
    id: eq
    property bool playing: false
    property color color: FixedColours.amber
    property int count: 5
    property real phase
    readonly property bool onScreen: visible && Window.window !== null
                                     && Window.visibility !== Window.Hidden && Window.visibility !== Window.Minimized
    readonly property bool animating: motion.running
    implicitHeight: 22
    implicitWidth: count * 10

    NumberAnimation on phase {
        id: motion
        from: 0
        to: 1
        duration: 900
        loops: Animation.Infinite
        running: eq.playing && eq.onScreen
    }

    Row {
        objectName: "bars"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        Repeater {
            model: eq.count
            Item {
                id: slot
                required property int index
                width: 10
                height: eq.height
                Rectangle {
                    x: 2
                    anchors.bottom: parent.bottom
                    width: 6
                    radius: 3
                    color: eq.color
                    opacity: eq.playing ? 0.95 : 0.35
                    height: Visualisers.barHeight(slot.index, eq.height, eq.phase, eq.playing)
                    // Eases to rest when the motion stops. While it runs the target
                    // moves every frame and is smooth by itself; a behaviour
                    // restarted on every frame would never leave its start.
                    Behavior on height {
                        enabled: !motion.running
                        NumberAnimation { duration: 180 }
                    }
                }
            }
        }
    }
}
