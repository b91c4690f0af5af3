import QtQuick
import Tarvelion

// The full-screen page frame: themed background and the page padding that
// follows the window size. A page is a focus scope of its own: it keeps the
// control the user was on while a dialog covers it, and an autofocus
// control on it takes the focus only while nothing on the page has it.
FocusScope {
    id: frame
    default property alias content: page.data
    readonly property real windowWidth: Window.width > 0 ? Window.width : width
    readonly property real windowHeight: Window.height > 0 ? Window.height : height

    ThemedBackground {
        anchors.fill: parent
    }
    Item {
        id: page
        anchors.fill: parent
        anchors.leftMargin: Sizing.pagePaddingH(frame.windowWidth)
        anchors.rightMargin: Sizing.pagePaddingH(frame.windowWidth)
        anchors.topMargin: Sizing.pagePaddingV(frame.windowHeight)
        anchors.bottomMargin: Sizing.pagePaddingV(frame.windowHeight)
    }
}
