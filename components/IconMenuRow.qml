import QtQuick
import Tarvelion

// A menu row with an icon glyph (resume prompt): full accent when focused,
// 72 % accent when only selected. The amber icon of a highlighted row gives
// way to the palette's on-accent colour where the accent itself is amber
// (or as light), so the icon never vanishes into the fill.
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
        objectName: "box"
        anchors.fill: parent
        implicitWidth: glyph.implicitWidth + text.implicitWidth + 48
        implicitHeight: Math.max(glyph.implicitHeight, text.implicitHeight) + 28
        radius: 14
        color: row.focused ? ThemeScope.accent
             : row.selected ? FixedColours.withOpacity(ThemeScope.accent, 0.72)
             : FixedColours.withOpacity(ThemeScope.background, 0.55)
        border.width: 1.6
        border.color: row.highlighted ? FixedColours.amber : FixedColours.faintRing
        Behavior on color { ColorAnimation { duration: 140 } }
        Behavior on border.color { ColorAnimation { duration: 140 } }

        AppText {
            id: glyph
            objectName: "icon"
            anchors.left: parent.left
            anchors.leftMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            text: row.icon
            color: row.highlighted ? FixedColours.readableOn(ThemeScope.accent, FixedColours.amber, ThemeScope.onAccent)
                                   : FixedColours.secondaryText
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
            color: row.highlighted ? ThemeScope.onAccent : FixedColours.bodyText
            font.pixelSize: 17
            font.weight: Font.ExtraBold
        }
    }
}
