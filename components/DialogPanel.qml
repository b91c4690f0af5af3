import QtQuick
import Qt5Compat.GraphicalEffects

// The dark framed panel of every dialog and card: fill #FF121826, optional
// shadows behind it, the content (padded, optionally clipped to the rounded
// shape) and a ring painted over the content.
Item {
    id: panel
    property real radius: 20
    property real padding: 0
    property color borderColor: "#14FFFFFF"
    property real borderWidth: 1
    property bool clipContent: false
    // Each shadow: {color, blur, x, y} (offsets and blur in pixels).
    property var shadows: []
    default property alias content: inner.data
    readonly property Item contentItem: inner.children.length > 0 ? inner.children[0] : null

    implicitWidth: (contentItem ? contentItem.implicitWidth : 0) + 2 * padding
    implicitHeight: (contentItem ? contentItem.implicitHeight : 0) + 2 * padding

    Repeater {
        model: panel.shadows
        delegate: RectangularGlow {
            required property var modelData
            x: modelData.x || 0
            y: modelData.y || 0
            width: panel.width
            height: panel.height
            glowRadius: (modelData.blur || 0) / 2
            spread: 0
            color: modelData.color
            cornerRadius: panel.radius + glowRadius
        }
    }
    Rectangle {
        anchors.fill: parent
        color: "#FF121826"
        radius: panel.radius
    }
    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: panel.padding
        // An anti-aliased rounded clip: the content is masked by the panel's
        // shape. The software renderer has no shader effects: it clips square.
        readonly property bool canMask: GraphicsInfo.api !== GraphicsInfo.Software
        clip: panel.clipContent && !canMask
        layer.enabled: panel.clipContent && canMask
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: inner.width
                height: inner.height
                radius: Math.max(0, panel.radius - panel.padding)
            }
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
