pragma ComponentBehavior: Bound
import QtQuick
import Tarvelion

// A film-frame mark drawn from shapes (no icon font is bundled).
Item {
    id: glyph
    property real size: 48
    property color color: FixedColours.amber
    width: size
    height: size

    Rectangle {
        x: glyph.size * 0.12
        y: glyph.size * 0.2
        width: glyph.size * 0.76
        height: glyph.size * 0.6
        radius: glyph.size * 0.08
        color: "transparent"
        border.width: Math.max(2, glyph.size * 0.07)
        border.color: glyph.color
    }
    Column {
        x: glyph.size * 0.2
        y: glyph.size * 0.28
        spacing: glyph.size * 0.08
        Repeater {
            model: 3
            Rectangle { width: glyph.size * 0.08; height: glyph.size * 0.08; color: glyph.color }
        }
    }
    Canvas {
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.fillStyle = glyph.color
            ctx.beginPath()
            ctx.moveTo(width * 0.42, height * 0.36)
            ctx.lineTo(width * 0.66, height * 0.5)
            ctx.lineTo(width * 0.42, height * 0.64)
            ctx.closePath()
            ctx.fill()
        }
    }
}
