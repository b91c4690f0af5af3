import QtQuick
import Tarvelion

// The heading of one kind in the search results: its label and, in
// parentheses, how many hits it holds.
Text {
    property string labelKey: ""
    property int count: 0
    text: LanguageScope.texts.tr(labelKey) + "  (" + count + ")"
    textFormat: Text.PlainText
    color: FixedColours.amber
    font.pixelSize: 16
    font.weight: Font.ExtraBold
}
