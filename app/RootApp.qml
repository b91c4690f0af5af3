import QtQuick
import QtQuick.Controls
import Tarvelion

// The root of the app: the page navigator whose first page shows the splash
// and then the screen of the current stage, the app-wide keys, right-to-left
// mirroring for Arabic and the notice line.
Item {
    id: root
    required property AppController controller
    required property RootAppState rootState

    LayoutMirroring.enabled: LanguageScope.rtl
    LayoutMirroring.childrenInherit: true

    Component.onCompleted: DialogHost.setRoot(root)

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        focus: true
        initialItem: stagePage
    }

    // The first page. A stage change swaps what it shows; pages pushed above
    // it stay where they are.
    Component {
        id: stagePage
        FocusScope {
            id: stage
            objectName: "stagePage"

            function load() {
                // The splash takes nothing; every stage screen is given the controller.
                stageLoader.setSource(root.rootState.stageSource,
                                      root.rootState.booting ? {} : {"controller": root.controller})
            }

            Loader {
                id: stageLoader
                objectName: "stageLoader"
                anchors.fill: parent
                focus: true
            }
            Connections {
                target: root.rootState
                function onStageChanged() { stage.load() }
            }
            Component.onCompleted: load()
        }
    }

    ToastView {}

    // F11 and F12 work from every screen, also over an open dialog. A screen
    // that wants them first takes them in its Keys.onShortcutOverride.
    Shortcut {
        sequence: "F12"
        context: Qt.ApplicationShortcut
        onActivated: root.rootState.showLogsDialog(root)
    }
    Shortcut {
        sequence: "F11"
        context: Qt.ApplicationShortcut
        onActivated: root.rootState.toggleFullscreen()
    }

    // Keys no control used: Space and the activation keys activate the
    // focused control, the arrows move the focus to the nearest control in
    // their direction.
    Keys.onPressed: (event) => {
        const activation = event.key === Qt.Key_Space || event.key === Qt.Key_Select
            || event.key === Qt.Key_Return || event.key === Qt.Key_Enter
        if (activation) {
            for (let item = root.Window.activeFocusItem; item; item = item.parent) {
                if (typeof item.activate === "function") {
                    item.activate()
                    event.accepted = true
                    return
                }
            }
            return
        }
        if (SpatialNavigator.moveFocus(root.Window.activeFocusItem, event.key, root))
            event.accepted = true
    }
}
