import QtQuick
import Tarvelion

// One section of the catalogue: live channels, movies, series or radio
// stations. The page holds its state object and its keys; the body is built
// through a loader so that a body that fails to build leaves a plain text on
// black instead of an empty page.
FocusScope {
    id: screen
    objectName: "browseScreen"
    required property AppController controller
    // "live", "movie", "series" or "radio".
    property string sectionKind: "live"
    readonly property BrowseScreenModel browse: browseModel
    property bool firstFrameSeen: false

    BrowseScreenModel {
        id: browseModel
        controller: screen.controller
        sectionKind: screen.sectionKind
        page: screen
    }

    Component.onCompleted: {
        browseModel.initState()
        body.setSource("qrc:/Tarvelion/screens/browse/BrowseBody.qml",
                       { browse: browseModel, controller: screen.controller })
    }
    Component.onDestruction: browseModel.dispose()
    // Popped: a movie or an episode stops now, before the page below decides
    // what plays next (the page itself goes only after the transition).
    Connections {
        target: PageNavigator
        function onPopping(page: Item) {
            if (page === screen)
                browseModel.dispose()
        }
    }

    // The first drawn frame: playback of the home preview stops, the entry
    // gets its localised name and the guide warms up.
    Connections {
        target: screen.Window.window
        enabled: !screen.firstFrameSeen
        function onFrameSwapped() {
            if (screen.firstFrameSeen)
                return
            screen.firstFrameSeen = true
            browseModel.afterFirstFrame()
        }
    }

    // F12 belongs to this page while it shows (the app-wide shortcut would
    // open the same dialog); Escape and the remote's back key go back, or
    // collapse the expanded preview.
    Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_F12 }
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_F12) {
            browseModel.openLogs()
            event.accepted = true
        } else if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            if (browseModel.backRequested())
                browseModel.goHome()
            event.accepted = true
        } else {
            event.accepted = AppKeys.handle(screen.Window.activeFocusItem, event.key, event.modifiers, screen)
        }
    }

    Rectangle {
        anchors.fill: parent
        color: FixedColours.black
        visible: body.status === Loader.Error
        AppText {
            objectName: "browseFallback"
            anchors.centerIn: parent
            text: LanguageScope.texts.tr("Unable to open this section")
            wrapMode: Text.NoWrap
        }
    }

    Loader {
        id: body
        objectName: "browseBody"
        anchors.fill: parent
        focus: true
        onStatusChanged: if (status === Loader.Error) browseModel.reportBuildFailure(String(source))
    }
}
