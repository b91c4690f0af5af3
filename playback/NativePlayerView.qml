import QtQuick
import Tarvelion

// The video surface of one place. It draws the picture only while its place
// is the controller's active surface and it is ready; otherwise black. The
// picture and its subtitle line are built under a guard: a build that fails
// is reported and leaves the black box.
Item {
    id: root
    required property AppController controller
    // An Enums.PlayerSurface.
    required property int surface
    property bool ready: true
    property real radius: 0
    // -1 follows the aspect mode; 0 contain, 1 stretch, 2 cover.
    property int fit: -1
    // The player's render output; the controller's unless a place gives one.
    property MpvVideoOutput output: controller ? controller.videoOutput : null
    // What is built inside the black box. Places leave it alone.
    property url content: "qrc:/Tarvelion/playback/NativePlayerViewContent.qml"

    Rectangle {
        objectName: "playerViewBox"
        anchors.fill: parent
        color: FixedColours.black
        radius: root.radius
        clip: true

        GuardedBuild {
            objectName: "playerViewBuild"
            anchors.fill: parent
            tag: "NativePlayerView.build"
            properties: ({view: root})
            source: root.content
        }
    }
}
