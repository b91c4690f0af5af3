import QtQuick
import Tarvelion

// The VOD seek bar: progress track, times and volume; a click toggles the
// pause, a sideways drag previews a target that is sought when it ends.
FocusableCard {
    id: bar
    objectName: "seekBar"
    required property PlayerScreenState playerState
    // The preview bubble's width, so the header above can end beside it.
    readonly property real previewWidth: preview.width

    radius: 10
    border: true
    grow: false
    height: 46

    onTapped: bar.playerState.togglePause()
    onFocusGained: bar.playerState.seekBarFocused()

    Item {
        id: body
        anchors.fill: parent
        anchors.margins: 6

        Rectangle {
            id: track
            y: 4
            width: parent.width
            height: bar.focused || bar.playerState.seekActive ? 10 : 6
            radius: height / 2
            color: FixedColours.withOpacity(FixedColours.white, 0.16)
            Rectangle {
                objectName: "seekProgress"
                // Grows from the start edge: from the right in right-to-left.
                anchors.left: parent.left
                width: track.width * bar.playerState.seekFraction
                height: parent.height
                radius: height / 2
                color: FixedColours.amber
            }
        }

        Item {
            anchors.top: track.bottom
            anchors.topMargin: 6
            width: parent.width
            height: positionText.implicitHeight
            Text {
                id: positionText
                objectName: "seekPosition"
                anchors.left: parent.left
                textFormat: Text.PlainText
                text: bar.playerState.positionText
                font.pixelSize: 14
                font.bold: true
                color: FixedColours.amber
            }
            Row {
                anchors.right: parent.right
                spacing: 12
                Text {
                    objectName: "seekDuration"
                    textFormat: Text.PlainText
                    text: bar.playerState.durationText
                    font.pixelSize: 14
                    color: FixedColours.secondaryText
                }
                Text {
                    textFormat: Text.PlainText
                    text: bar.playerState.volumeText
                    font.pixelSize: 14
                    font.bold: true
                    color: FixedColours.amber
                }
            }
        }

        MouseArea {
            id: dragArea
            property bool dragging: false
            property real pressX: 0
            anchors.fill: parent
            preventStealing: true
            cursorShape: Qt.PointingHandCursor
            onPressed: (mouse) => {
                dragging = false
                pressX = mouse.x
            }
            onPositionChanged: (mouse) => {
                if (!dragging && Math.abs(mouse.x - pressX) >= 4) {
                    dragging = true
                    bar.playerState.dragStart()
                }
                // The bar grows from the right in right-to-left.
                if (dragging)
                    bar.playerState.dragUpdate(bar.LayoutMirroring.enabled ? track.width - mouse.x : mouse.x, track.width)
            }
            onReleased: {
                if (dragging)
                    bar.playerState.dragEnd()
                else
                    bar.activate()
                dragging = false
            }
            onCanceled: {
                if (dragging)
                    bar.playerState.dragEnd()
                dragging = false
            }
        }

        SeekPreview {
            id: preview
            objectName: "seekPreview"
            visible: bar.playerState.seekActive
            playerState: bar.playerState
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: track.top
            anchors.bottomMargin: 10
        }
    }
}
