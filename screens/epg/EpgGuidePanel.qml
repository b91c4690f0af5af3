pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarvelion

// The programme guide of one live channel in a panel at the right edge of
// the window, over the current screen: the programme on air, then the ones
// that follow. It shows the listing it is given as it stood when it opened.
// Texts align to the start side (explicitly, so right-to-left mirrors them).
FocusScope {
    id: guide
    objectName: "epgGuide"
    // Set by the dialog once the panel is built.
    property string channelName: ""
    // An EpgListing.
    property var listing

    readonly property real windowWidth: Window.width > 0 ? Window.width : 1280
    readonly property real windowHeight: Window.height > 0 ? Window.height : 720

    // The dialog frame centres its content: covering the window lets the
    // panel sit at the right edge, and a click beside it closes the guide.
    implicitWidth: windowWidth
    implicitHeight: windowHeight

    EpgGuideModel {
        id: guideModel
        listing: guide.listing
    }

    // The first upcoming row takes the focus once the dialog is up.
    Timer {
        interval: 0
        running: true
        onTriggered: {
            if (upcomingList.count > 0) {
                upcomingList.currentIndex = 0
                upcomingList.forceActiveFocus()
            }
        }
    }

    MouseArea {
        objectName: "outsidePanel"
        anchors.fill: parent
        onClicked: DialogHost.closeTop()
    }

    DialogPanel {
        id: panel
        objectName: "epgGuidePanel"
        // The right edge in either text direction.
        x: guide.width - width - 24
        y: (guide.height - height) / 2
        width: Math.max(360, Math.min(520, guide.width - 48))
        height: Math.max(0, Math.min(720, guide.height - 48))
        radius: 22
        leftPadding: 22
        topPadding: 18
        rightPadding: 22
        bottomPadding: 16

        // Clicks on the panel itself stay in it.
        MouseArea {
            width: panel.width
            height: panel.height
            x: -panel.leftPadding
            y: -panel.topPadding

            ColumnLayout {
                x: panel.leftPadding
                y: panel.topPadding
                width: panel.width - panel.leftPadding - panel.rightPadding
                height: panel.height - panel.topPadding - panel.bottomPadding
                spacing: 0

                AppText {
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    text: LanguageScope.texts.tr("epg_guide")
                    font.pixelSize: 13
                    font.weight: Font.Bold
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                }
                AppText {
                    horizontalAlignment: Text.AlignLeft
                    objectName: "guideChannelName"
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    text: guide.channelName
                    font.pixelSize: 22
                    font.weight: Font.ExtraBold
                    color: FixedColours.amber
                    wrapMode: Text.NoWrap
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                AppText {
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    text: LanguageScope.texts.tr("now_playing")
                    font.pixelSize: 13
                    font.weight: Font.Bold
                    color: FixedColours.amber
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                }
                EpgNowCard {
                    objectName: "epgNowCard"
                    visible: guideModel.hasCurrent
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    timeRange: guideModel.currentTimeRange
                    title: guideModel.currentTitle
                    description: guideModel.currentDescription
                    progress: guideModel.currentProgress
                }
                AppText {
                    horizontalAlignment: Text.AlignLeft
                    objectName: "noCurrentProgramme"
                    visible: !guideModel.hasCurrent
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    text: LanguageScope.texts.tr("no_program_info")
                    font.pixelSize: 15
                    color: FixedColours.secondaryText
                }
                AppText {
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    text: LanguageScope.texts.tr("upcoming")
                    font.pixelSize: 13
                    font.weight: Font.Bold
                    color: FixedColours.amber
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                }
                AppText {
                    horizontalAlignment: Text.AlignLeft
                    objectName: "noUpcomingProgrammes"
                    visible: guideModel.count === 0
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    text: LanguageScope.texts.tr("no_program_info")
                    font.pixelSize: 15
                    color: FixedColours.secondaryText
                }
                ListView {
                    id: upcomingList
                    objectName: "upcomingList"
                    visible: guideModel.count > 0
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.topMargin: 8
                    clip: true
                    spacing: 6
                    focus: true
                    keyNavigationEnabled: true
                    model: guideModel

                    delegate: FocusableCard {
                        id: row
                        required property int index
                        required property string start
                        required property string title

                        objectName: "upcomingRow" + index
                        width: ListView.view.width
                        implicitHeight: rowContent.implicitHeight + 20
                        height: implicitHeight
                        radius: 10
                        // Rows have no action: they only hold the focus, so
                        // the arrows scroll the list.
                        hasTap: false
                        focus: ListView.isCurrentItem

                        Rectangle {
                            objectName: "upcomingRowFill"
                            anchors.fill: parent
                            radius: 10
                            color: row.focused ? ThemeScope.focusAccent : FixedColours.withOpacity(FixedColours.white, 0.04)

                            Row {
                                id: rowContent
                                x: 12
                                y: 10
                                width: parent.width - 24
                                AppText {
                                    horizontalAlignment: Text.AlignLeft
                                    objectName: "upcomingStart"
                                    width: 52
                                    text: row.start
                                    font.pixelSize: 15
                                    font.weight: Font.ExtraBold
                                    wrapMode: Text.NoWrap
                                    color: row.focused ? FixedColours.black : FixedColours.amber
                                }
                                AppText {
                                    horizontalAlignment: Text.AlignLeft
                                    objectName: "upcomingTitle"
                                    width: rowContent.width - 52
                                    text: row.title.length > 0 ? row.title : LanguageScope.texts.tr("no_program_info")
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    color: row.focused ? FixedColours.black : FixedColours.bodyText
                                }
                            }
                        }
                    }
                }
                // Keeps the texts at the top when there is no list to fill
                // the height.
                Item {
                    visible: guideModel.count === 0
                    Layout.fillHeight: true
                }
            }
        }
    }
}
