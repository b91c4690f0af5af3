import QtQuick
import Tarvelion

// A settings row: the label taking the free width, then a trailing view.
Item {
    id: option
    property string label: ""
    property Component trailing: null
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
            Loader {
                id: tail
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: option.trailing
            }
        }
    }
}
