import QtQuick
import Tarvelion

// Text of the app: plain text only (names from providers must never render
// as markup), near-white by default, soft-wrapped and clipped.
Text {
    textFormat: Text.PlainText
    color: FixedColours.bodyText
    wrapMode: Text.Wrap
    elide: Text.ElideNone
    clip: true
    font.pixelSize: 16
}
