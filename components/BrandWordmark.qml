import QtQuick
import Qt5Compat.GraphicalEffects
import Tarvelion

// The brand name in amber serif italics with a soft glow, over a painted
// brush-stroke underline that grows with the size within bounds.
Column {
    id: mark
    property real size: 48
    readonly property size underlineSize: underline.sizeFor(size)
    readonly property bool shaders: GraphicsInfo.api !== GraphicsInfo.Software
                                    && GraphicsInfo.api !== GraphicsInfo.Unknown

    Text {
        objectName: "wordmark"
        anchors.horizontalCenter: parent.horizontalCenter
        // The brand name is not translated.
        text: "Tarvelion"
        textFormat: Text.PlainText
        color: FixedColours.amber
        horizontalAlignment: Text.AlignHCenter
        font.family: "Georgia"
        font.pixelSize: mark.size
        font.weight: Font.Bold
        font.italic: true
        font.letterSpacing: -1.4
        lineHeight: 0.92
        layer.enabled: mark.shaders
        layer.effect: Glow { color: "#66FFC107"; radius: 22; samples: 45; spread: 0 }
    }
    BrandUnderlinePainter {
        id: underline
        objectName: "underline"
        anchors.horizontalCenter: parent.horizontalCenter
        width: mark.underlineSize.width
        height: mark.underlineSize.height
    }
}
