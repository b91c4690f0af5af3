import QtQuick
import Tarvelion

// The home stage: the section tiles with the live preview, the header, the
// menu row and the device footer (HomeBody), built through a guarded loader
// whose failure leaves a plain black page; a veil while a reload runs; the
// back request asks whether to leave the app.
ScreenFrame {
    id: page
    objectName: "homeScreen"
    required property AppController controller

    HomeScreenState {
        id: home
        objectName: "homeState"
        controller: page.controller
    }

    Loader {
        id: body
        objectName: "homeBody"
        anchors.fill: parent
        focus: true
        Component.onCompleted: body.setSource("qrc:/Tarvelion/screens/home/HomeBody.qml",
                                              {home: home, controller: page.controller})
        onStatusChanged: if (status === Loader.Error) home.reportBuildFailure("HomeBody did not build")
    }

    // The build fallback. (No table holds this text: the lookup answers it.)
    Rectangle {
        objectName: "homeFallback"
        parent: page
        anchors.fill: parent
        visible: body.status === Loader.Error
        color: FixedColours.black
        AppText {
            anchors.centerIn: parent
            text: LanguageScope.texts.tr("Unable to open Home")
            wrapMode: Text.NoWrap
        }
    }

    // While a reload runs: the page dimmed, a spinner in its middle.
    Rectangle {
        objectName: "refreshVeil"
        parent: page
        anchors.fill: parent
        visible: home.refreshing
        color: FixedColours.withOpacity(ThemeScope.background, 0.4)
        MouseArea { anchors.fill: parent }
        LoadingSpinner {
            anchors.centerIn: parent
            colour: ThemeScope.accent
        }
    }

    // The home is the first route: a back request never pops it.
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            home.requestExit()
        }
    }
}
