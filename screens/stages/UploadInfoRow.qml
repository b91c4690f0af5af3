import QtQuick
import Tarvelion

// One labelled value of the upload screen (MAC, device key): the label
// (given with its one ":") in a 128 px column, the value in a monospace face.
Row {
    id: row
    required property string label
    required property string value
    property bool large: false

    spacing: 0

    AppText {
        width: 128
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        // Towards the value's side in both directions (mirrored for
        // right-to-left), so a label in another script keeps the column.
        horizontalAlignment: Text.AlignLeft
        color: FixedColours.secondaryText
        font.pixelSize: 18
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
    }
    AppText {
        objectName: "infoValue"
        anchors.verticalCenter: parent.verticalCenter
        text: row.value
        color: FixedColours.bodyText
        // "Consolas" is a Windows face; elsewhere the app maps it to DejaVu
        // Sans Mono (see installAppFonts).
        font.family: "Consolas"
        font.pixelSize: row.large ? 28 : 22
        font.weight: Font.ExtraBold
        font.letterSpacing: 1.6
        wrapMode: Text.NoWrap
    }
}
