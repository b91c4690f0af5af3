import QtQuick
import Tarvelion

// What a place shows instead of a picture when its stream has no signal: a
// switched-off TV and a short message, compact for small places (the browse
// preview), larger for full ones. A blank message reads "No Signal".
Item {
    id: placeholder
    property bool compact: false
    property string text: ""

    readonly property real glyphSize: compact ? 22 : 28
    readonly property real sideSpace: compact ? 12 : 28

    implicitWidth: column.implicitWidth + 2 * sideSpace
    implicitHeight: column.implicitHeight

    Column {
        id: column
        objectName: "noSignalColumn"
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: placeholder.sideSpace
        anchors.rightMargin: placeholder.sideSpace
        spacing: 8

        // A TV with a slash through it, drawn from shapes (no icon font is
        // bundled).
        Item {
            id: glyph
            objectName: "noSignalGlyph"
            anchors.horizontalCenter: parent.horizontalCenter
            width: placeholder.glyphSize
            height: placeholder.glyphSize
            opacity: 0.88

            readonly property real stroke: Math.max(1.5, width * 0.09)

            Rectangle {
                // The screen.
                x: glyph.width * 0.06
                y: glyph.height * 0.2
                width: glyph.width * 0.88
                height: glyph.height * 0.6
                radius: glyph.width * 0.1
                color: "transparent"
                border.width: glyph.stroke
                border.color: FixedColours.amber
            }
            Rectangle {
                // The stand.
                x: glyph.width * 0.3
                y: glyph.height * 0.84
                width: glyph.width * 0.4
                height: glyph.stroke
                radius: height / 2
                color: FixedColours.amber
            }
            Rectangle {
                // The slash, corner to corner.
                anchors.centerIn: parent
                width: glyph.width * 1.2
                height: glyph.stroke
                radius: height / 2
                rotation: 45
                color: FixedColours.amber
            }
        }

        Text {
            objectName: "noSignalText"
            width: parent.width
            textFormat: Text.PlainText
            text: placeholder.text.trim().length > 0 ? placeholder.text : LanguageScope.texts.tr("no_signal")
            color: FixedColours.secondaryText
            font.pixelSize: placeholder.compact ? 12 : 15
            font.weight: Font.DemiBold
            font.letterSpacing: 0.2
            // 1.35 times the font size, as a fixed line pitch.
            lineHeightMode: Text.FixedHeight
            lineHeight: font.pixelSize * 1.35
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: placeholder.compact ? 3 : 4
            elide: Text.ElideRight
        }
    }
}
