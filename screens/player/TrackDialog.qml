pragma ComponentBehavior: Bound
import QtQuick
import Tarvelion

// The audio or subtitle chooser: one row per track, the selected one marked
// and focused at open; choosing a row closes the dialog with its index.
FocusScope {
    id: dialog
    objectName: "trackDialog"
    property string icon: ""
    property string title: ""
    // One row per track: roles "label" and "selected".
    property TrackRowsModel rows: null
    property int focusIndex: 0

    readonly property real windowWidth: Window.width > 0 ? Window.width : 1280
    readonly property real windowHeight: Window.height > 0 ? Window.height : 720

    implicitWidth: panel.width
    implicitHeight: panel.height

    function focusSelected() {
        list.currentIndex = Math.max(0, Math.min(dialog.focusIndex, list.count - 1))
        list.positionViewAtIndex(list.currentIndex, ListView.Contain)
        if (list.currentItem)
            list.currentItem.forceActiveFocus()
    }
    Timer {
        interval: 0
        running: true
        onTriggered: dialog.focusSelected()
    }

    DialogPanel {
        id: panel
        width: Math.min(560, dialog.windowWidth - 48)
        height: Math.min(420, Math.min(dialog.windowHeight - 52, header.height + 14 + list.contentHeight + 44))
        radius: 22

        Item {
            x: 22
            y: 22
            width: panel.width - 44
            height: panel.height - 44

            Row {
                id: header
                // The full width, so that in right-to-left it starts at the right.
                width: parent.width
                spacing: 10
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: dialog.icon === "audio" ? "♪" : "▤"
                    font.pixelSize: 22
                    color: FixedColours.amber
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: dialog.title
                    font.pixelSize: 20
                    font.weight: Font.Black
                    color: FixedColours.bodyText
                }
            }

            ListView {
                id: list
                objectName: "trackList"
                anchors.top: header.bottom
                anchors.topMargin: 14
                width: parent.width
                height: parent.height - header.height - 14
                clip: true
                spacing: 8
                model: dialog.rows
                keyNavigationEnabled: true
                focus: true
                boundsBehavior: Flickable.StopAtBounds

                delegate: FocusableCard {
                    id: row
                    required property int index
                    required property string label
                    required property bool selected

                    objectName: "trackRow" + index
                    width: ListView.view.width
                    height: 52
                    radius: 14
                    border: true
                    focus: ListView.isCurrentItem
                    onTapped: DialogHost.closeTopWith(row.index)

                    Rectangle {
                        anchors.fill: parent
                        radius: 14
                        color: row.selected ? FixedColours.withOpacity(ThemeScope.accent, 0.95)
                             : row.focused ? FixedColours.withOpacity(ThemeScope.accent, 0.55)
                             : FixedColours.withOpacity(ThemeScope.background, 0.55)
                        border.width: row.selected || row.focused ? 1.6 : 1
                        border.color: row.selected || row.focused ? FixedColours.amber
                                                                  : FixedColours.withOpacity(FixedColours.white, 0.08)
                        Behavior on color { ColorAnimation { duration: 140 } }

                        Rectangle {
                            id: mark
                            anchors.left: parent.left
                            anchors.leftMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            width: 18
                            height: 18
                            radius: 9
                            color: "transparent"
                            border.width: 2
                            border.color: row.selected ? ThemeScope.onAccent : FixedColours.secondaryText
                            Rectangle {
                                anchors.centerIn: parent
                                visible: row.selected
                                width: 8
                                height: 8
                                radius: 4
                                color: ThemeScope.onAccent
                            }
                        }
                        Text {
                            anchors.left: mark.right
                            anchors.leftMargin: 12
                            anchors.right: check.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            text: row.label
                            elide: Text.ElideRight
                            font.pixelSize: 16
                            font.bold: row.selected
                            color: row.selected ? ThemeScope.onAccent : FixedColours.bodyText
                        }
                        Text {
                            id: check
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            visible: row.selected
                            textFormat: Text.PlainText
                            text: "✓"
                            font.pixelSize: 18
                            color: ThemeScope.onAccent
                        }
                    }
                }
            }
        }
    }
}
