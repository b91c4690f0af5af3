import QtQuick
import Tarvelion

// A settings row: the label taking the free width, then at its end a switch
// (`isSwitch`, showing `switchOn`) or a value tag (`valueText`). A focus
// scope, so focusing the row focuses its card.
FocusScope {
    id: option
    property string label: ""
    property bool isSwitch: false
    property bool switchOn: false
    property string valueText: ""
    property alias autofocus: card.autofocus
    readonly property alias focused: card.focused
    signal pressed()

    implicitWidth: card.implicitWidth
    implicitHeight: card.implicitHeight + 8

    FocusableCard {
        id: card
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: implicitHeight
        focus: true
        radius: 24
        grow: false
        border: true
        onTapped: option.pressed()

        Rectangle {
            anchors.fill: parent
            implicitHeight: Math.max(text.implicitHeight, tail.implicitHeight) + 24
            implicitWidth: text.implicitWidth + tail.implicitWidth + 40
            radius: 12
            color: FixedColours.withOpacity(ThemeScope.background, 0.60)
            border.width: 1
            border.color: card.focused ? FixedColours.amber : FixedColours.faintRing

            AppText {
                id: text
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.right: tail.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: option.label
                font.weight: Font.DemiBold
            }
            Item {
                id: tail
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: option.isSwitch ? toggle.implicitWidth : tag.implicitWidth
                implicitHeight: option.isSwitch ? toggle.implicitHeight : tag.implicitHeight
                width: implicitWidth
                height: implicitHeight
                ToggleIndicator {
                    id: toggle
                    anchors.centerIn: parent
                    visible: option.isSwitch
                    value: option.switchOn
                }
                ValueTag {
                    id: tag
                    anchors.centerIn: parent
                    visible: !option.isSwitch && option.valueText !== ""
                    text: option.valueText
                }
            }
        }
    }
}
