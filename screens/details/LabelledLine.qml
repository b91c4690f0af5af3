import QtQuick
import Tarvelion

// "Cast: ..." and "Director: ...": the label in bold and the value beside it
// in the muted colour, at most two lines. (Plain text only: the value is the
// provider's, so the two weights are two texts, the value hanging beside the
// label.)
Item {
    id: line
    property string label: ""
    property string value: ""

    implicitHeight: Math.max(labelText.implicitHeight, valueText.implicitHeight)

    AppText {
        id: labelText
        anchors.left: parent.left
        anchors.top: parent.top
        text: line.label
        font.pixelSize: 15
        font.weight: Font.ExtraBold
        wrapMode: Text.NoWrap
    }
    AppText {
        id: valueText
        objectName: "value"
        anchors.left: labelText.right
        anchors.leftMargin: 5
        anchors.right: parent.right
        anchors.top: parent.top
        horizontalAlignment: Text.AlignLeft
        text: line.value
        color: FixedColours.mutedText
        font.pixelSize: 15
        font.weight: Font.Medium
        maximumLineCount: 2
        elide: Text.ElideRight
    }
}
