import QtQuick
import Tarvelion

// A menu row with an icon glyph (resume prompt): full accent when focused,
// 72 % accent when only selected.
FocusableCard {
    id: row
    property string label: ""
    property string icon: ""
    property bool selected: false
    readonly property bool highlighted: focused || selected

    radius: 14
    grow: false
    border: true

    Rectangle {
        anchors.fill: parent
        implicitWidth: glyph.implicitWidth + text.implicitWidth + 48
        implicitHeight: Math.max(glyph.implicitHeight, text.implicitHeight) + 28
        radius: 14
        color: row.focused ? ThemeScope.accent
             : row.selected ? Qt.rgba(ThemeScope.accent.r, ThemeScope.accent.g, ThemeScope.accent.b, 0.72)
             : Qt.rgba(ThemeScope.background.r, ThemeScope.background.g, ThemeScope.background.b, 0.55)
        border.width: 1.6
        border.color: row.highlighted ? "#FFFFC107" : "#14FFFFFF"
        Behavior on color { ColorAnimation { duration: 140 } }

        AppText {
            id: glyph
            anchors.left: parent.left
            anchors.leftMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            text: row.icon
            color: row.highlighted ? "#FFFFC107" : "#FFB8C0CC"
            font.pixelSize: 26
            wrapMode: Text.NoWrap
        }
        AppText {
            id: text
            anchors.left: glyph.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            color: row.highlighted ? ThemeScope.onAccent : "#FFF8FAFC"
            font.pixelSize: 17
            font.weight: Font.ExtraBold
        }
    }
}
