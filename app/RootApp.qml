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

    Component.onCompleted: {
        DialogHost.setRoot(root)
        PageNavigator.setStack(navigator)
    }

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        focus: true
        initialItem: stagePage
    }

    // The first page: the splash while booting, then the screen of the
    // stage. A stage change swaps what it shows; pages pushed above it stay
    // where they are.
    FocusScope {
        id: stagePage
        objectName: "stagePage"
        Loader {
            objectName: "stageLoader"
            anchors.fill: parent
            focus: true
            sourceComponent: root.rootState.booting ? splashScreen : root.stageScreen(root.rootState.route)
        }
    }

    function stageScreen(route: int): Component {
        switch (route) {
        case Enums.GateRoute.upload: return uploadScreen
        case Enums.GateRoute.maintenance: return maintenanceScreen
        default: return homeScreen
        }
    }

    // The stage screens; each is given the controller. (qmllint of Qt 6.4
    // takes an id of this file inside a Component for unqualified unless
    // components are bound to their context, and the Loader of Qt 6.4
    // refuses bound components: hence the directives.)
    Component {
        id: splashScreen
        SplashScreen {}
    }
    Component {
        id: homeScreen
        HomeScreen { controller: root.controller } // qmllint disable unqualified
    }
    Component {
        id: uploadScreen
        PlaylistUploadScreen { controller: root.controller } // qmllint disable unqualified
    }
    Component {
        id: maintenanceScreen
        MaintenanceScreen { controller: root.controller } // qmllint disable unqualified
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

    // Keys no control used: Escape and the Back key leave a pushed page, as a
    // navigator's back does (the first page stays: its screen asks to exit);
    // Space and the activation keys activate the focused control, the arrows
    // move the focus to the nearest control in their direction, Control with
    // an arrow and Page Up/Down scroll.
    Keys.onPressed: (event) => {
        if ((event.key === Qt.Key_Escape || event.key === Qt.Key_Back) && event.modifiers === Qt.NoModifier) {
            event.accepted = PageNavigator.pop()
            return
        }
        event.accepted = AppKeys.handle(root.Window.activeFocusItem, event.key, event.modifiers)
    }
}
