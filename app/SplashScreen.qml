import QtQuick
import Tarvelion

// Shown until the first load has ended: the wordmark and an indeterminate
// bar in the palette's accent. No text to translate, no controls.
ScreenFrame {
    id: splash

    Column {
        anchors.centerIn: parent
        spacing: 28

        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Tarvelion"
            font.pixelSize: 64
            font.weight: Font.ExtraBold
            font.letterSpacing: 1
            wrapMode: Text.NoWrap
        }

        Rectangle {
            id: track
            objectName: "splashTrack"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 220
            height: 4
            radius: 2
            color: FixedColours.faintRing // white at 8 %
            clip: true

            Rectangle {
                id: bar
                width: track.width * 0.35
                height: track.height
                radius: 2
                color: ThemeScope.accent
                XAnimator on x {
                    from: -bar.width; to: track.width; duration: 1300
                    loops: Animation.Infinite; running: splash.visible
                }
            }
        }
    }
}
