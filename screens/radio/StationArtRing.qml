pragma ComponentBehavior: Bound
import QtQuick
// (Qt's own type information of this module is incomplete: its import warns.)
import Qt5Compat.GraphicalEffects // qmllint disable import
import Tarvelion

// The station's artwork in a 176 px circle with a 3 px amber-blue-amber
// sweep ring and two glows, bright while playing and faint otherwise; the
// change animates over 480 ms. (The software renderer has no shader effects:
// there the ring is plain amber and the glows are left out.)
Item {
    id: ring
    property bool playing: false
    default property alias content: inner.data

    readonly property bool shaders: GraphicsInfo.api !== GraphicsInfo.Software
                                    && GraphicsInfo.api !== GraphicsInfo.Unknown
    // 0 at rest, 1 while playing: the glows follow it.
    property real glow: playing ? 1 : 0
    Behavior on glow {
        NumberAnimation { duration: 480; easing.type: Easing.Bezier; easing.bezierCurve: [0.32, 0.72, 0.0, 1.0, 1, 1] }
    }

    width: 176
    height: 176

    RectangularGlow {
        objectName: "blueGlow"
        visible: ring.shaders
        anchors.fill: parent
        glowRadius: (16 + (48 - 16) * ring.glow) / 2
        spread: 0
        cornerRadius: width / 2 + glowRadius
        color: FixedColours.withOpacity(FixedColours.ringBlue, 0.10 + (0.35 - 0.10) * ring.glow)
    }
    RectangularGlow {
        objectName: "amberGlow"
        visible: ring.shaders
        anchors.fill: parent
        anchors.margins: -4 * ring.glow
        glowRadius: (12 + (36 - 12) * ring.glow) / 2
        spread: 0
        cornerRadius: width / 2 + glowRadius
        color: FixedColours.withOpacity(FixedColours.ringAmber, 0.12 + (0.42 - 0.12) * ring.glow)
    }

    Rectangle {
        id: disc
        anchors.fill: parent
        radius: width / 2
        visible: !ring.shaders
        color: "transparent"
        border.width: 3
        border.color: FixedColours.ringAmber
    }
    ConicalGradient {
        objectName: "sweep"
        visible: ring.shaders
        anchors.fill: parent
        source: Rectangle {
            width: ring.width
            height: ring.height
            radius: ring.width / 2
            color: "transparent"
            border.width: 3
            border.color: "black"
        }
        gradient: Gradient {
            GradientStop { position: 0.0; color: FixedColours.withOpacity(FixedColours.ringAmber, 0.9) }
            GradientStop { position: 0.5; color: FixedColours.withOpacity(FixedColours.ringBlue, 0.8) }
            GradientStop { position: 1.0; color: FixedColours.withOpacity(FixedColours.ringAmber, 0.9) }
        }
    }

    Item {
        id: inner
        objectName: "ringContent"
        anchors.fill: parent
        anchors.margins: 3
        clip: !ring.shaders
        layer.enabled: ring.shaders
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: inner.width; height: inner.height; radius: inner.width / 2 }
        }
    }
}
