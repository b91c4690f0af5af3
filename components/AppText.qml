import QtQuick
import Tarvelion

// Text of the app: plain text only (names from providers must never render
// as markup), near-white by default, soft-wrapped and clipped. Aligned to
// the start of the interface's direction, not of its own script: a column
// of Arabic and Latin names reads from one edge (the right in Arabic).
Text {
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignLeft
    color: FixedColours.bodyText
    wrapMode: Text.Wrap
    elide: Text.ElideNone
    clip: true
    font.pixelSize: 16
}
