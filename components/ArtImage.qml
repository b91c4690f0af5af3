import QtQuick
import Tarvelion

// Network artwork through the app's disk cache, limited to its role's size.
// An address that is not http(s) shows the fallback without any request; so
// does a failed download or bytes that are no image.
Item {
    id: art

    property string url: ""
    property int role: ArtRole.Poster
    property int fillMode: Image.PreserveAspectCrop
    property int horizontalAlignment: Image.AlignHCenter
    property int verticalAlignment: Image.AlignTop
    // Shown for a non-http(s) address and on any failure; nothing when null.
    property Component fallback: null

    readonly property bool http: ArtCache.isHttpUrl(url)
    readonly property int status: image.status
    readonly property bool failed: !http || image.status === Image.Error
    readonly property bool loaded: http && image.status === Image.Ready

    Image {
        id: image
        objectName: "artImage"
        anchors.fill: parent
        source: art.http ? ArtCache.source(art.url, art.role) : ""
        sourceSize: ArtCache.roleSize(art.role)
        asynchronous: true
        fillMode: art.fillMode
        horizontalAlignment: art.horizontalAlignment
        verticalAlignment: art.verticalAlignment
        smooth: true
        visible: opacity > 0
        opacity: art.loaded ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: 140; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 1, 1, 1, 1] }
        }
    }

    ArtPlaceholder {
        objectName: "artPlaceholder"
        anchors.fill: parent
        visible: opacity > 0
        opacity: art.http && !art.loaded && !art.failed ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: 80; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
        }
    }

    Loader {
        objectName: "artFallback"
        anchors.fill: parent
        active: art.failed && art.fallback !== null
        sourceComponent: art.fallback
    }
}
