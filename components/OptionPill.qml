import QtQuick
import Tarvelion

// A choice pill of the settings dialog: amber ring when selected or focused.
FocusableCard {
    id: pill
    property string label: ""
    property bool selected: false
    signal pressed()

    radius: 24
    grow: false
    border: true
    onTapped: pill.pressed()

    Rectangle {
        anchors.fill: parent
        implicitWidth: text.implicitWidth + 28
        implicitHeight: text.implicitHeight + 20
        radius: height / 2
        color: FixedColours.withOpacity(ThemeScope.background, 0.60)
        border.width: 1.6
        border.color: pill.selected || pill.focused ? FixedColours.amber : FixedColours.faintRing
        Behavior on border.color { ColorAnimation { duration: 160 } }

        AppText {
            id: text
            anchors.centerIn: parent
            text: pill.label
            font.weight: Font.Bold
            wrapMode: Text.NoWrap
        }
    }
}
