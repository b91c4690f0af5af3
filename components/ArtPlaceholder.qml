import QtQuick
import Tarvelion

// The panel-coloured box shown while artwork loads, with an optional child
// centred in it.
Rectangle {
    id: placeholder
    default property alias content: holder.data
    color: FixedColours.panel

    Item {
        id: holder
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
    }
}
