import QtQuick
import Tarvelion

// The fallback icon of a row: an amber radio for stations, a TV otherwise,
// drawn from plain shapes so it needs no font glyph.
Item {
    id: icon
    property bool radio: false
    property real size: 18
    property color colour: FixedColours.amber
    width: size
    height: size

    // TV: a screen with a small stand.
    Rectangle {
        visible: !icon.radio
        y: icon.size * 0.12
        width: icon.size
        height: icon.size * 0.62
        radius: 2
        color: FixedColours.withOpacity(FixedColours.black, 0)
        border.width: 2
        border.color: icon.colour
    }
    Rectangle {
        visible: !icon.radio
        x: icon.size * 0.3
        y: icon.size * 0.82
        width: icon.size * 0.4
        height: 2
        color: icon.colour
    }
    // Radio: a body with a speaker and an aerial.
    Rectangle {
        visible: icon.radio
        y: icon.size * 0.3
        width: icon.size
        height: icon.size * 0.62
        radius: 3
        color: icon.colour
        Rectangle {
            x: parent.width * 0.52
            anchors.verticalCenter: parent.verticalCenter
            width: parent.height * 0.55
            height: width
            radius: width / 2
            color: FixedColours.black
        }
    }
    Rectangle {
        visible: icon.radio
        x: icon.size * 0.2
        y: icon.size * 0.04
        width: 2
        height: icon.size * 0.3
        rotation: -30
        color: icon.colour
    }
}
