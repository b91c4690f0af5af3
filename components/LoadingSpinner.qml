import QtQuick
import Tarvelion

// An indeterminate circular progress mark, amber unless told, stroke 3 unless told.
Item {
    id: spinner
    property real size: 42
    property color colour: FixedColours.amber
    property real stroke: 3
    implicitWidth: size
    implicitHeight: size

    Canvas {
        id: arc
        anchors.centerIn: parent
        width: spinner.size
        height: spinner.size
        Connections {
            target: spinner
            function onColourChanged() { arc.requestPaint() }
        }
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = spinner.stroke
            ctx.strokeStyle = spinner.colour
            ctx.lineCap = "round"
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, (Math.min(width, height) - spinner.stroke) / 2, 0, Math.PI * 1.5)
            ctx.stroke()
        }
        RotationAnimator on rotation {
            from: 0; to: 360; duration: 1100; loops: Animation.Infinite
            running: spinner.visible
        }
    }
}
