import QtQuick
import Tarvelion

// One key of the PIN pad: a numeral, "C" or "OK".
FocusableCard {
    id: key
    required property string label
    property bool confirm: false
    property bool small: false
    property real labelSize: 20

    radius: 10
    grow: false
    border: true

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: key.confirm ? Qt.rgba(1, 0.757, 0.027, key.focused ? 0.92 : 0.78)
                           : Qt.rgba(ThemeScope.surface.r, ThemeScope.surface.g, ThemeScope.surface.b, 0.65)
        border.width: 1.6
        border.color: key.focused ? "#FFFFC107" : "#14FFFFFF"
        Behavior on color { ColorAnimation { duration: 140 } }
        Behavior on border.color { ColorAnimation { duration: 140 } }

        AppText {
            anchors.centerIn: parent
            text: key.label
            color: key.confirm ? ThemeScope.onAccent : "#FFF8FAFC"
            font.pixelSize: key.small ? 13 : key.labelSize
            font.weight: Font.Bold
            wrapMode: Text.NoWrap
            clip: false
        }
    }
}
