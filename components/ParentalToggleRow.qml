import QtQuick
import Tarvelion

// The parental switch row; it takes the focus when its dialog opens.
FocusableCard {
    id: row
    property bool value: false

    autofocus: true
    radius: 12
    grow: false
    border: true

    Rectangle {
        anchors.fill: parent
        implicitWidth: label.implicitWidth + knob.implicitWidth + 40
        implicitHeight: Math.max(label.implicitHeight, knob.implicitHeight) + 24
        radius: 12
        color: FixedColours.withOpacity(ThemeScope.background, 0.55)
        border.width: 1.6
        border.color: row.focused ? FixedColours.amber : FixedColours.faintRing
        Behavior on color { ColorAnimation { duration: 140 } }
        Behavior on border.color { ColorAnimation { duration: 140 } }

        AppText {
            id: label
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.right: knob.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: LanguageScope.texts.tr("parental_enabled")
            font.weight: Font.Bold
        }
        ToggleIndicator {
            id: knob
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            value: row.value
            activeColor: FixedColours.amber
            duration: 160
        }
    }
}
