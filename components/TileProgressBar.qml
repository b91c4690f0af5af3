import QtQuick
import Tarvelion

// The thin watch-progress bar over a tile: nothing at 0 (or below, or not a
// number), a dark track with amber across value x width otherwise.
Rectangle {
    id: bar
    property real value: 0
    readonly property real shown: PosterLayout.progressValue(value)
    visible: shown > 0
    implicitHeight: 4
    color: "#66000000"

    Rectangle {
        objectName: "fill"
        x: 0
        width: bar.width * bar.shown
        height: parent.height
        color: FixedColours.amber
    }
}
