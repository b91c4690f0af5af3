import QtQuick
import Tarvelion

// A small value pill in the palette's accent.
Rectangle {
    id: tag
    property string text: ""
    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 8
    radius: height / 2
    color: FixedColours.withOpacity(ThemeScope.accent, 0.16)

    AppText {
        id: label
        anchors.centerIn: parent
        text: tag.text
        color: ThemeScope.accent
        font.weight: Font.ExtraBold
        wrapMode: Text.NoWrap
    }
}
