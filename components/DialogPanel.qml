pragma ComponentBehavior: Bound
import QtQuick
// (Qt's own type information of this module is incomplete: its import warns.)
import Qt5Compat.GraphicalEffects // qmllint disable import
import Tarvelion

// The dark framed panel of every dialog and card: fill #FF121826, optional
// shadows behind it, the content (padded on each side, optionally clipped to
// the panel's rounded shape) and a ring painted over the content.
Item {
    id: panel
    property real radius: 20
    // The inner padding: `padding` on every side unless a side says otherwise.
    property real padding: 0
    property real leftPadding: padding
    property real rightPadding: padding
    property real topPadding: padding
    property real bottomPadding: padding
    property color borderColor: FixedColours.faintRing
    property real borderWidth: 1
    property bool clipContent: false
    // Each shadow: {color, blur, x, y} (offsets and blur in pixels).
    property var shadows: []
    default property alias content: inner.data
    readonly property Item contentItem: inner.children.length > 0 ? inner.children[0] : null

    implicitWidth: (contentItem ? contentItem.implicitWidth : 0) + leftPadding + rightPadding
    implicitHeight: (contentItem ? contentItem.implicitHeight : 0) + topPadding + bottomPadding

    Repeater {
        model: panel.shadows
        delegate: RectangularGlow {
            id: glow
            required property var modelData
            x: glow.modelData.x || 0
            y: glow.modelData.y || 0
            width: panel.width
            height: panel.height
            glowRadius: (glow.modelData.blur || 0) / 2
            spread: 0
            color: glow.modelData.color
            cornerRadius: panel.radius + glowRadius
        }
    }
    Rectangle {
        anchors.fill: parent
        color: FixedColours.panel
        radius: panel.radius
    }
    // The clip is the panel's own shape, anti-aliased; the software renderer
    // has no shader effects, so there it clips to the square.
    Item {
        id: clipper
        anchors.fill: parent
        readonly property bool canMask: GraphicsInfo.api !== GraphicsInfo.Software
        clip: panel.clipContent && !canMask
        layer.enabled: panel.clipContent && canMask
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: clipper.width
                height: clipper.height
                radius: panel.radius
            }
        }

        // Per-side insets, not mirrored for right-to-left (like the ring).
        Item {
            id: inner
            objectName: "panelContent"
            x: panel.leftPadding
            y: panel.topPadding
            width: Math.max(0, panel.width - panel.leftPadding - panel.rightPadding)
            height: Math.max(0, panel.height - panel.topPadding - panel.bottomPadding)
        }
    }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: panel.radius
        border.color: panel.borderColor
        border.width: panel.borderWidth
    }
}
