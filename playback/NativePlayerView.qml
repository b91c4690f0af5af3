import QtQuick
import Tarvelion

// The video surface of one place. It draws the picture only while its place
// is the controller's active surface and it is ready; otherwise black.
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

    NativePlayerViewState {
        id: state
        controller: root.controller
        surface: root.surface
        ready: root.ready
        fit: root.fit
        placeSize: Qt.size(root.width, root.height)
    }

    Rectangle {
        anchors.fill: parent
        color: FixedColours.black
        radius: root.radius
        clip: true

        MpvVideoItem {
            visible: state.active
            active: state.active
            output: root.output
            x: state.pictureRect.x
            y: state.pictureRect.y
            width: state.pictureRect.width
            height: state.pictureRect.height
        }
    }
}
