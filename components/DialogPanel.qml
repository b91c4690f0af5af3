import QtQuick

// The dark framed panel of every dialog and card: fill #FF121826, a ring
// painted over the content.
Item {
    id: panel
    property real radius: 20
    property real padding: 0
    property color borderColor: "#14FFFFFF"
    property real borderWidth: 1
    property bool clipContent: false
    default property alias content: inner.data
    readonly property Item contentItem: inner.children.length > 0 ? inner.children[0] : null

    implicitWidth: (contentItem ? contentItem.implicitWidth : 0) + 2 * padding
    implicitHeight: (contentItem ? contentItem.implicitHeight : 0) + 2 * padding

    Rectangle {
        anchors.fill: parent
        color: "#FF121826"
        radius: panel.radius
    }
    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: panel.padding
        clip: panel.clipContent
    }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: panel.radius
        border.color: panel.borderColor
        border.width: panel.borderWidth
    }
}
