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
    // Paced bars beside a playing video take their steps from its frames
    // (advance() with each one) instead of running an animation of their
    // own: an animation asks the window for a frame at every refresh, and
    // each of those draws the whole page again, while the video's own 25 a
    // second would do. When the steps stop coming (the stream stalls, the
    // picture goes away), the bars run on their own again.
    property bool paced: false
    readonly property bool onScreen: visible && Window.window !== null
                                     && Window.visibility !== Window.Hidden && Window.visibility !== Window.Minimized
    readonly property bool stepping: eq.paced && eq.playing && eq.onScreen && steps.running
    readonly property bool animating: motion.running || stepping
    // Whether the bars ask for frames of their own.
    readonly property bool ownFrames: motion.running
    implicitHeight: 22
    implicitWidth: count * 10

    // One step: the phase the motion would be at now.
    function advance() {
        if (!eq.paced || !eq.playing || !eq.onScreen)
            return
        steps.restart()
        eq.phase = (Date.now() % motion.duration) / motion.duration
    }
    // Steps further apart than this (six frames of a 25-frame stream) count
    // as stopped.
    Timer {
        id: steps
        interval: 250
    }

    NumberAnimation on phase {
        id: motion
        from: 0
        to: 1
        duration: 900
        loops: Animation.Infinite
        running: eq.playing && eq.onScreen && !eq.stepping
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
                    // Eases to rest when the motion stops. While it runs (or
                    // steps) the target moves every frame and is smooth by
                    // itself; a behaviour restarted on every frame would never
                    // leave its start, and would ask for frames of its own.
                    Behavior on height {
                        enabled: !eq.animating
                        NumberAnimation { duration: 180 }
                    }
                }
            }
        }
    }
}
