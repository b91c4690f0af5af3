import QtQuick
import Tarvelion

// An upper-cased section heading.
Item {
    id: section
    property string text: ""
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight + 12

    AppText {
        id: label
        y: 4
        width: parent.width
        text: section.text.toUpperCase()
        color: FixedColours.secondaryText
        font.pixelSize: 12
        font.weight: Font.ExtraBold
        font.letterSpacing: 1.4
    }
}
