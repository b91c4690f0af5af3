pragma ComponentBehavior: Bound
import QtQuick
import Tarvelion

// The home screen's column: the header, the tiles in the stored layout
// (taking all the height left), the menu row and the device footer.
FocusScope {
    id: body
    required property HomeScreenState home
    required property AppController controller

    readonly property real windowWidth: Window.width > 0 ? Window.width : width
    readonly property real windowHeight: Window.height > 0 ? Window.height : height
    readonly property real gap: Sizing.clamp(0.014, Math.min(windowWidth, windowHeight), 8, 16)

    Column {
        id: header
        objectName: "homeHeader"
        // The header, the menu row and the footer stay still while the live
        // preview plays: each is drawn once into a texture of its own (the
        // wordmark's glow with it) and only copied with every video frame.
        layer.enabled: true
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width
        spacing: 8

        BrandWordmark {
            anchors.horizontalCenter: parent.horizontalCenter
            size: Sizing.clamp(0.055, body.windowHeight, 28, 44)
        }
        Row {
            id: playlistLine
            objectName: "playlistLine"
            readonly property real fontSize: Sizing.clamp(0.022, body.windowHeight, 14, 18)
            anchors.horizontalCenter: parent.horizontalCenter
            AppText {
                id: playlistLabel
                text: LanguageScope.texts.tr("current_playlist") + " "
                color: FixedColours.secondaryText
                wrapMode: Text.NoWrap
                font.pixelSize: playlistLine.fontSize
                font.weight: Font.DemiBold
            }
            AppText {
                objectName: "playlistName"
                // Arabic and Latin faces differ in height: the two share a baseline.
                anchors.baseline: playlistLabel.baseline
                width: Math.min(implicitWidth, header.width - playlistLabel.implicitWidth)
                text: body.home.playlistName
                color: FixedColours.amberDark
                wrapMode: Text.NoWrap
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pixelSize: playlistLine.fontSize
                font.weight: Font.ExtraBold
            }
        }
        ClockChip {
            objectName: "homeClock"
            anchors.horizontalCenter: parent.horizontalCenter
            time: body.home.clockText
        }
    }

    Loader {
        id: tiles
        objectName: "homeTiles"
        anchors.top: header.bottom
        anchors.topMargin: body.gap
        anchors.bottom: menu.top
        anchors.bottomMargin: body.gap
        anchors.left: parent.left
        anchors.right: parent.right
        focus: true
        // Each layout is a page of its own, given the state and controller
        // (a Loader of this Qt takes no bound inline component).
        readonly property string layoutName: body.home.layout
        function load() {
            const file = layoutName.charAt(0).toUpperCase() + layoutName.slice(1)
            setSource("qrc:/Tarvelion/screens/home/Home" + file + "Layout.qml",
                      {home: body.home, controller: body.controller})
        }
        onLayoutNameChanged: load()
        Component.onCompleted: load()
        onStatusChanged: if (status === Loader.Error) body.home.reportBuildFailure("layout " + layoutName)
    }

    ButtonRow {
        id: menu
        objectName: "homeMenu"
        layer.enabled: true
        anchors.bottom: footer.top
        anchors.bottomMargin: 6
        anchors.left: parent.left
        anchors.right: parent.right

        TvButton {
            objectName: "menuRefresh"
            icon: "\u27F3"
            label: LanguageScope.texts.tr("refresh")
            onPressed: body.home.refresh()
        }
        TvButton {
            objectName: "menuPlaylists"
            label: LanguageScope.texts.tr("change_playlist")
            onPressed: body.home.changePlaylist()
        }
        TvButton {
            objectName: "menuLanguage"
            label: body.home.languageLabel(LanguageScope.language)
            onPressed: body.home.chooseLanguage()
        }
        TvButton {
            objectName: "menuTimeShift"
            label: LanguageScope.texts.tr("time_shift")
            onPressed: body.home.timeShift()
        }
        TvButton {
            objectName: "menuSettings"
            icon: "\u2699"
            iconOnly: true
            onPressed: body.home.openSettings()
        }
        TvButton {
            objectName: "menuAccount"
            icon: "\u2139"
            iconOnly: true
            onPressed: body.home.openAccount()
        }
        TvButton {
            objectName: "menuLogs"
            icon: "\u2630"
            iconOnly: true
            onPressed: body.home.openLogs()
        }
        TvButton {
            objectName: "menuPower"
            icon: "\u23FB"
            iconOnly: true
            onPressed: body.home.requestExit()
        }
    }

    DeviceFooter {
        id: footer
        layer.enabled: true
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        mac: body.home.deviceMac
    }
}
