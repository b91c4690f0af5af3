pragma ComponentBehavior: Bound
import QtQuick
import Tarvelion

// The eight interface languages; the current one is highlighted and has the
// focus when the dialog opens. Choosing one stores it, then closes.
FocusScope {
    id: dialog
    objectName: "languageDialog"
    property AppController controller: null

    readonly property real windowWidth: Window.width > 0 ? Window.width : 1280
    readonly property real windowHeight: Window.height > 0 ? Window.height : 720

    implicitWidth: panel.width
    implicitHeight: panel.height

    // The current language's row takes the focus once the dialog is up (the
    // popup gives its content the focus after it is built).
    function focusCurrent() {
        list.currentIndex = languages.currentIndex
        list.positionViewAtIndex(languages.currentIndex, ListView.Contain)
        if (list.currentItem)
            list.currentItem.forceActiveFocus()
    }
    Timer {
        interval: 0
        running: true
        onTriggered: dialog.focusCurrent()
    }

    LanguageListModel {
        id: languages
        controller: dialog.controller
    }

    DialogPanel {
        id: panel
        width: Math.min(640, dialog.windowWidth * 0.9)
        height: Math.min(640, dialog.windowHeight * 0.9)
        radius: 22

        Column {
            x: 22
            y: 22
            width: panel.width - 44
            height: panel.height - 44
            spacing: 14

            AppText {
                id: title
                width: parent.width
                text: LanguageScope.texts.tr("change_the_language")
                font.pixelSize: 22
                font.weight: Font.Black
            }

            ListView {
                id: list
                objectName: "languageList"
                width: parent.width
                height: parent.height - title.height - closeRow.height - 2 * parent.spacing
                clip: true
                spacing: 8
                model: languages
                currentIndex: languages.currentIndex
                focus: true
                keyNavigationEnabled: true
                highlightFollowsCurrentItem: false
                Component.onCompleted: positionViewAtIndex(languages.currentIndex, ListView.Contain)

                delegate: FocusableCard {
                    id: row
                    required property int index
                    required property string languageId
                    required property string nativeName
                    required property string code
                    required property bool current
                    readonly property bool highlighted: current || focused

                    objectName: "language_" + languageId
                    width: ListView.view.width
                    height: 56
                    radius: 24
                    border: true
                    focus: ListView.isCurrentItem
                    onTapped: languages.choose(index, dialog)

                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: row.highlighted ? ThemeScope.accent
                                               : Qt.rgba(ThemeScope.surface.r, ThemeScope.surface.g, ThemeScope.surface.b, 0.60)
                        border.width: 1
                        border.color: row.focused ? FixedColours.amber : FixedColours.faintRing
                        Behavior on color { ColorAnimation { duration: 160 } }
                        Behavior on border.color { ColorAnimation { duration: 160 } }

                        AppText {
                            anchors.left: parent.left
                            anchors.right: codeText.left
                            anchors.leftMargin: 16
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.nativeName
                            wrapMode: Text.NoWrap
                            elide: Text.ElideRight
                            font.weight: Font.Black
                            color: row.highlighted ? ThemeScope.onAccent : FixedColours.bodyText
                            Behavior on color { ColorAnimation { duration: 160 } }
                        }
                        AppText {
                            id: codeText
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.code
                            wrapMode: Text.NoWrap
                            font.weight: Font.Bold
                            color: row.highlighted ? ThemeScope.onAccent : FixedColours.secondaryText
                            Behavior on color { ColorAnimation { duration: 160 } }
                        }
                    }
                }
            }

            Item {
                id: closeRow
                width: parent.width
                height: closeButton.implicitHeight
                TvButton {
                    id: closeButton
                    objectName: "closeLanguages"
                    anchors.horizontalCenter: parent.horizontalCenter
                    label: LanguageScope.texts.tr("close")
                    onPressed: DialogHost.closeTop()
                }
            }
        }
    }
}
