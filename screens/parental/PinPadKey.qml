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
        color: key.confirm ? FixedColours.withOpacity(FixedColours.amber, key.focused ? 0.92 : 0.78)
                           : FixedColours.withOpacity(ThemeScope.surface, 0.65)
        border.width: 1.6
        border.color: key.focused ? FixedColours.amber : FixedColours.faintRing
        Behavior on color { ColorAnimation { duration: 140 } }
        Behavior on border.color { ColorAnimation { duration: 140 } }

        AppText {
            anchors.centerIn: parent
            text: key.label
            color: key.confirm ? ThemeScope.onAccent : FixedColours.bodyText
            font.pixelSize: key.small ? 13 : key.labelSize
            font.weight: Font.Bold
            wrapMode: Text.NoWrap
            clip: false
        }
    }
}
