import QtQuick

// Buttons side by side, 10 px apart, centred; scaled down as a whole when
// wider than the space it is given.
Item {
    id: rowBox
    default property alias buttons: row.data
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
        id: row
        spacing: 10
        anchors.centerIn: parent
        scale: rowBox.width > 0 && row.implicitWidth > rowBox.width ? rowBox.width / row.implicitWidth : 1
    }
}
