import QtQuick
import Tarvelion

// A 32 px header chip holding one child, centred vertically at the left.
Rectangle {
    id: box
    default property alias content: holder.data
    height: 32
    implicitHeight: 32
    implicitWidth: holder.childrenRect.width + 20
    radius: 8
    color: FixedColours.panel

    Item {
        id: holder
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        height: childrenRect.height
    }
}
