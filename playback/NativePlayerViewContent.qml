import QtQuick
import Tarvelion

// What a NativePlayerView shows inside its black box: the picture while its
// place is the active one, and the current subtitle line over it (the engine
// draws no subtitles itself).
Item {
    id: content
    required property NativePlayerView view

    NativePlayerViewState {
        id: state
        controller: content.view.controller
        surface: content.view.surface
        ready: content.view.ready
        fit: content.view.fit
        placeSize: Qt.size(content.width, content.height)
    }

    MpvVideoItem {
        visible: state.active
        active: state.active
        output: content.view.output
        x: state.pictureRect.x
        y: state.pictureRect.y
        width: state.pictureRect.width
        height: state.pictureRect.height
    }

    // Kept 16 px from the sides and 24 px from the bottom, centred; the
    // backdrop covers the lines' own extent.
    Rectangle {
        objectName: "subtitleBackdrop"
        visible: state.active && subtitle.text.length > 0
        color: FixedColours.subtitleBackdrop
        x: subtitle.x + (subtitle.width - width) / 2
        y: subtitle.y + (subtitle.height - height) / 2
        width: subtitle.contentWidth
        height: subtitle.contentHeight
    }
    Text {
        id: subtitle
        objectName: "subtitleText"
        visible: state.active && text.length > 0
        x: 16
        width: Math.max(0, content.width - 32)
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        text: content.view.controller ? content.view.controller.subtitleText : ""
        textFormat: Text.PlainText
        color: FixedColours.white
        font.pixelSize: 32
        font.weight: Font.Normal
        // 1.4 times the font size, as a fixed line pitch.
        lineHeightMode: Text.FixedHeight
        lineHeight: font.pixelSize * 1.4
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }
}
