import QtQuick
import Qt5Compat.GraphicalEffects
import Tarvelion

// The details screen's large poster: rounded, with a drop shadow; a movie
// mark when there is no artwork or it fails. (Not a bound file: its fallback
// is instantiated by the artwork's Loader, outside this file's context.)
Item {
    id: hero
    property string url: ""
    readonly property bool shaders: GraphicsInfo.api !== GraphicsInfo.Software
                                    && GraphicsInfo.api !== GraphicsInfo.Unknown

    RectangularGlow {
        // Black at 53 %, 8 px down, blur 18.
        visible: hero.shaders
        x: 0
        y: 8
        width: hero.width
        height: hero.height
        glowRadius: 9
        spread: 0
        cornerRadius: 10 + glowRadius
        color: "#88000000"
    }

    Item {
        id: body
        anchors.fill: parent
        layer.enabled: hero.shaders
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: body.width; height: body.height; radius: 10; visible: false } // qmllint disable unqualified
        }

        Rectangle {
            anchors.fill: parent
            radius: 10
            color: "#FF141B26"
        }
        ArtImage {
            id: art
            objectName: "heroArt"
            anchors.fill: parent
            url: hero.url
            role: ArtRole.Hero
            fillMode: Image.PreserveAspectCrop
            horizontalAlignment: Image.AlignHCenter
            verticalAlignment: Image.AlignTop
            fallback: Component {
                Item {
                    MovieGlyph { anchors.centerIn: parent; size: 48 }
                }
            }
        }
    }
}
