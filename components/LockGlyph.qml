import QtQuick
import Tarvelion

// A rounded padlock drawn from shapes (no icon font is bundled).
Item {
    id: glyph
    property real size: 18
    property color color: FixedColours.amber
    width: size
    height: size

    Rectangle {
        // The shackle.
        x: glyph.size * 0.27
        y: glyph.size * 0.06
        width: glyph.size * 0.46
        height: glyph.size * 0.5
        radius: width / 2
        color: "transparent"
        border.width: Math.max(1.5, glyph.size * 0.11)
        border.color: glyph.color
    }
    Rectangle {
        // The body.
        x: glyph.size * 0.14
        y: glyph.size * 0.42
        width: glyph.size * 0.72
        height: glyph.size * 0.52
        radius: glyph.size * 0.12
        color: glyph.color
    }
}
