import QtQuick
import Tarvelion

// The pill-shaped action button in one of its four looks.
FocusableCard {
    id: button

    property string label: ""
    // A glyph drawn before the label, or alone when iconOnly.
    property string icon: ""
    property bool primary: false
    property bool emerald: false
    property bool iconOnly: false
    // An explicit look (an Enums.TvBtnKind); -1 takes it from the flags.
    property int kind: -1

    signal pressed()

    readonly property int look: TvButtonStyle.look(kind, primary, emerald)
    readonly property var colours: TvButtonStyle.colours(look, focused, ThemeScope.accent, ThemeScope.background,
                                                         ThemeScope.onAccent)
    readonly property real windowWidth: Window.width > 0 ? Window.width : 1280
    readonly property real windowHeight: Window.height > 0 ? Window.height : 720

    radius: 999
    grow: false
    border: true
    onTapped: button.pressed()

    // The box moves to its new colours over 80 ms, the border with the focus
    // above all. (A gradient is set only for the looks that have one: it
    // would paint over the flat fill and its animation.)
    Rectangle {
        id: pill
        objectName: "pill"
        readonly property real padH: Sizing.buttonPaddingH(button.windowWidth, button.iconOnly)
        readonly property real padV: Sizing.buttonPaddingV(button.windowHeight, button.iconOnly)
        anchors.fill: parent
        implicitWidth: content.implicitWidth + 2 * padH
        implicitHeight: content.implicitHeight + 2 * padV
        radius: height / 2
        color: button.colours.fill
        border.color: button.colours.border
        border.width: button.colours.borderWidth
        gradient: button.colours.gradient ? fillGradient : null
        Behavior on color { ColorAnimation { duration: 80 } }
        Behavior on border.color { ColorAnimation { duration: 80 } }
        Behavior on border.width { NumberAnimation { duration: 80 } }

        // Gold and emerald run from the left colour to the right one.
        Gradient {
            id: fillGradient
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: button.colours.fill
                Behavior on color { ColorAnimation { duration: 80 } }
            }
            GradientStop {
                position: 1
                color: button.colours.fillEnd
                Behavior on color { ColorAnimation { duration: 80 } }
            }
        }

        Row {
            id: content
            anchors.centerIn: parent
            spacing: button.icon !== "" && !button.iconOnly && button.label !== "" ? 8 : 0
            AppText {
                visible: button.icon !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: button.icon
                color: button.colours.icon
                font.pixelSize: button.iconOnly ? 20 : 18
                wrapMode: Text.NoWrap
            }
            AppText {
                visible: !button.iconOnly && button.label !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: button.label
                color: button.colours.label
                font.pixelSize: Sizing.buttonLabelSize(button.windowHeight)
                font.weight: Font.Bold
                wrapMode: Text.NoWrap
            }
        }
    }
}
