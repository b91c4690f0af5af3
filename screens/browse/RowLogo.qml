import QtQuick
import Tarvelion

// The 32 x 32 logo box of a row: the channel's or station's logo, else the
// station's country flag, else a TV or radio icon.
Rectangle {
    id: box
    property string logoUrl: ""
    property string flagUrl: ""
    property bool radio: false
    readonly property bool logoHttp: ArtCache.isHttpUrl(logoUrl)

    width: 32
    height: 32
    radius: 6
    color: FixedColours.black
    clip: true

    StationIcon {
        anchors.centerIn: parent
        radio: box.radio
    }
    ArtImage {
        anchors.fill: parent
        visible: url !== ""
        url: box.logoHttp ? box.logoUrl : box.flagUrl
        role: ArtRole.Logo
        fillMode: box.logoHttp ? Image.PreserveAspectFit : Image.PreserveAspectCrop
        verticalAlignment: Image.AlignVCenter
    }
}
