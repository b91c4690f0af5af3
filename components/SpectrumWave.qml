import QtQuick
import Tarvelion

// The radio screen's spectrum: 48 mirrored bars and a wave line, moving on a
// 2.4 s loop while playing and on screen, still otherwise.
Item {
    id: wave
    property bool playing: false
    property bool busy: false
    property real phase
    readonly property bool onScreen: visible && Window.window !== null
                                     && Window.visibility !== Window.Hidden && Window.visibility !== Window.Minimized
    readonly property bool animating: motion.running
    implicitHeight: 96
    height: 96

    NumberAnimation on phase {
        id: motion
        from: 0
        to: 1
        duration: 2400
        loops: Animation.Infinite
        running: wave.playing && wave.onScreen
    }

    SpectrumWavePainter {
        objectName: "spectrumPainter"
        anchors.fill: parent
        value: wave.playing ? wave.phase : 0
        playing: wave.playing
        busy: wave.busy
    }
}
