import QtQuick
import Tarvelion

// One button of the player's control row: an optional icon and a bold label
// on a dark pill, filled with the accent while focused.
FocusableCard {
    id: button
    property string label: ""
    property string icon: ""

    radius: 12
    border: true
    grow: false
    height: 52
    width: content.implicitWidth + 32

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: button.focused ? ThemeScope.accent : FixedColours.withOpacity(FixedColours.panel, 0.85)
        border.width: button.focused ? 1.6 : 1
        border.color: button.focused ? FixedColours.amber : FixedColours.withOpacity(FixedColours.white, 0.08)

        Row {
            id: content
            anchors.centerIn: parent
            spacing: 8
            Text {
                visible: button.icon !== ""
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: button.icon
                font.pixelSize: 18
                color: button.focused ? ThemeScope.onAccent : FixedColours.amber
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: button.label
                font.pixelSize: 15
                font.bold: true
                color: button.focused ? ThemeScope.onAccent : FixedColours.bodyText
            }
        }
    }
}
