pragma ComponentBehavior: Bound
import QtQuick
import Tarvelion

// The search screen's small icons, drawn from shapes (no icon font is
// bundled): "back", "search", "close" and "tv".
Item {
    id: glyph
    property string kind: "search"
    property real size: 22
    property color color: FixedColours.white
    readonly property real stroke: Math.max(1.5, size * 0.11)
    width: size
    height: size
    // Back points toward the start edge: to the right in right-to-left.
    transform: Scale {
        origin.x: glyph.width / 2
        xScale: glyph.kind === "back" && glyph.LayoutMirroring.enabled ? -1 : 1
    }

    // back: a shaft with two strokes meeting at the left end.
    Rectangle {
        visible: glyph.kind === "back"
        x: glyph.size * 0.18
        y: (glyph.size - glyph.stroke) / 2
        width: glyph.size * 0.66
        height: glyph.stroke
        radius: glyph.stroke / 2
        color: glyph.color
    }
    Repeater {
        model: glyph.kind === "back" ? [45, -45] : []
        Rectangle {
            required property int modelData
            // From the tip, one stroke up and one down to the right.
            x: glyph.size * 0.18
            y: (glyph.size - glyph.stroke) / 2
            width: glyph.size * 0.36
            height: glyph.stroke
            radius: glyph.stroke / 2
            color: glyph.color
            transformOrigin: Item.Left
            rotation: modelData
            antialiasing: true
        }
    }

    // close: two crossed strokes.
    Repeater {
        model: glyph.kind === "close" ? [45, -45] : []
        Rectangle {
            required property int modelData
            anchors.centerIn: parent
            width: glyph.size * 0.8
            height: glyph.stroke
            radius: glyph.stroke / 2
            color: glyph.color
            rotation: modelData
            antialiasing: true
        }
    }

    // search: a ring and its handle.
    Rectangle {
        visible: glyph.kind === "search"
        x: glyph.size * 0.1
        y: glyph.size * 0.1
        width: glyph.size * 0.56
        height: width
        radius: width / 2
        color: "transparent"
        border.width: glyph.stroke
        border.color: glyph.color
    }
    Rectangle {
        visible: glyph.kind === "search"
        x: glyph.size * 0.58
        y: glyph.size * 0.62
        width: glyph.size * 0.36
        height: glyph.stroke * 1.2
        radius: height / 2
        color: glyph.color
        transformOrigin: Item.Left
        rotation: 45
        antialiasing: true
    }

    // tv: a screen on a small stand.
    Rectangle {
        visible: glyph.kind === "tv"
        x: glyph.size * 0.06
        y: glyph.size * 0.16
        width: glyph.size * 0.88
        height: glyph.size * 0.6
        radius: glyph.size * 0.1
        color: "transparent"
        border.width: glyph.stroke
        border.color: glyph.color
    }
    Rectangle {
        visible: glyph.kind === "tv"
        x: glyph.size * 0.3
        y: glyph.size * 0.82
        width: glyph.size * 0.4
        height: glyph.stroke
        radius: glyph.stroke / 2
        color: glyph.color
    }
}
