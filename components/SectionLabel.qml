import QtQuick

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
        color: "#FFB8C0CC"
        font.pixelSize: 12
        font.weight: Font.ExtraBold
        font.letterSpacing: 1.4
    }
}
