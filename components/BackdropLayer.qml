import QtQuick
import Tarvelion

// The details screen's backdrop: a base colour, the backdrop artwork over it
// and a dark veil over both.
Item {
    id: layer
    property string url: ""
    property color baseColor: "#FF0B0F19"

    Rectangle {
        anchors.fill: parent
        color: layer.baseColor
    }
    ArtImage {
        objectName: "backdropArt"
        anchors.fill: parent
        visible: http
        url: layer.url
        role: ArtRole.Backdrop
        fillMode: Image.PreserveAspectCrop
        horizontalAlignment: Image.AlignHCenter
        verticalAlignment: Image.AlignTop
    }
    Rectangle {
        objectName: "veil"
        anchors.fill: parent
        color: "#CC0B0F19"
    }
}
