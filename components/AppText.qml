import QtQuick

// Text of the app: plain text only (names from providers must never render
// as markup), near-white by default, soft-wrapped and clipped.
Text {
    textFormat: Text.PlainText
    color: "#FFF8FAFC"
    wrapMode: Text.Wrap
    elide: Text.ElideNone
    clip: true
    font.pixelSize: 16
}
