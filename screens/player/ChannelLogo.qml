import QtQuick
import Tarvelion

// A channel's logo, or a small amber television when it has none (or it
// cannot be loaded).
Item {
    id: logo
    property string icon: ""
    property real size: 56
    width: size
    height: size

    ArtImage {
        id: art
        anchors.fill: parent
        url: logo.icon
        role: ArtRole.Logo
        fillMode: Image.PreserveAspectFit
        verticalAlignment: Image.AlignVCenter
    }

    Item {
        anchors.fill: parent
        visible: art.failed
        Rectangle {
            x: logo.size * 0.1
            y: logo.size * 0.2
            width: logo.size * 0.8
            height: logo.size * 0.52
            radius: logo.size * 0.08
            color: "transparent"
            border.width: Math.max(2, logo.size * 0.06)
            border.color: FixedColours.amber
        }
        Rectangle {
            x: logo.size * 0.3
            y: logo.size * 0.78
            width: logo.size * 0.4
            height: Math.max(2, logo.size * 0.06)
            radius: height / 2
            color: FixedColours.amber
        }
    }
}
