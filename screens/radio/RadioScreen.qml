pragma ComponentBehavior: Bound
import QtQuick
import Tarvelion

// The radio now-playing page: the station in its glowing ring, its name and
// details, the stream's state, the spectrum, the volume and the buttons for
// play/pause, favourite, stop and the log. It starts no stream of its own
// (RadioScreenState); while it is open the display stays awake.
FocusScope {
    id: page
    objectName: "radioScreen"

    required property AppController controller

    RadioScreenState {
        id: radio
        controller: page.controller
    }

    // Key-down and repeats: the arrows change the volume and the station
    // (they never move the focus here), F12 opens the log; Escape and Back
    // leave the page. The OK keys reach the focused button first.
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = PageNavigator.pop()
            return
        }
        event.accepted = radio.handleKey(event.key)
    }

    Rectangle {
        anchors.fill: parent
        color: FixedColours.radioPage
    }

    Item {
        id: safeArea
        anchors.fill: parent
        anchors.leftMargin: 36
        anchors.rightMargin: 36
        anchors.topMargin: 18
        anchors.bottomMargin: 18

        Item {
            id: header
            width: parent.width
            height: Math.max(badge.height, hint.implicitHeight, volume.implicitHeight)

            Rectangle {
                id: badge
                objectName: "stateBadge"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: badgeText.implicitWidth + 24
                height: badgeText.implicitHeight + 10
                radius: height / 2
                color: FixedColours.amber
                AppText {
                    id: badgeText
                    objectName: "stateBadgeText"
                    anchors.centerIn: parent
                    text: LanguageScope.texts.tr(radio.playing ? "radio_live" : "radios").toUpperCase()
                    color: FixedColours.onAmber
                    font.pixelSize: 12
                    font.weight: Font.ExtraBold
                    wrapMode: Text.NoWrap
                }
            }
            AppText {
                id: hint
                anchors.left: badge.right
                anchors.leftMargin: 12
                anchors.right: volume.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignLeft
                text: LanguageScope.texts.tr("radio_keep_playing")
                color: FixedColours.radioHint
                font.pixelSize: 13
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }
            AppText {
                id: volume
                objectName: "volumeText"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: radio.volumePercent + "%"
                color: FixedColours.radioGold
                font.pixelSize: 14
                font.weight: Font.Bold
                wrapMode: Text.NoWrap
            }
        }

        // The station block sits centred between the header and the buttons.
        Item {
            id: middle
            anchors.top: header.bottom
            anchors.bottom: buttons.top
            width: parent.width

            Column {
                id: station
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0

                StationArtRing {
                    objectName: "stationArtRing"
                    anchors.horizontalCenter: parent.horizontalCenter
                    playing: radio.playing

                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: FixedColours.panel

                        ArtImage {
                            id: stationArt
                            objectName: "stationArt"
                            anchors.fill: parent
                            url: radio.artUrl
                            role: ArtRole.Hero
                            fillMode: Image.PreserveAspectCrop
                            verticalAlignment: Image.AlignVCenter
                        }
                        // Without artwork, or when it fails: the equaliser mark.
                        Row {
                            objectName: "stationEqualiser"
                            visible: stationArt.failed
                            anchors.centerIn: parent
                            height: 64
                            spacing: 6
                            Repeater {
                                model: [0.45, 0.8, 0.6, 1.0, 0.7]
                                delegate: Rectangle {
                                    required property real modelData
                                    y: 64 - height
                                    width: 8
                                    height: 64 * modelData
                                    radius: 3
                                    color: FixedColours.amber
                                }
                            }
                        }
                    }
                }

                Item { width: 1; height: 28 }
                AppText {
                    objectName: "stationName"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: radio.stationName
                    font.pixelSize: 34
                    font.weight: Font.ExtraBold
                    font.letterSpacing: 0.2
                    lineHeight: 1.15
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Item { width: 1; height: 10 }
                AppText {
                    objectName: "detailLine"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: radio.detailLine !== "" ? radio.detailLine : LanguageScope.texts.tr("radio_ok_hint")
                    color: FixedColours.radioGold
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                }
                Item { width: 1; height: 8 }
                AppText {
                    objectName: "statusLine"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: LanguageScope.texts.tr(radio.statusKey)
                          + (!radio.busy && radio.playing ? "  \u00B7  " + radio.engineInfo : "")
                    color: radio.busy ? FixedColours.amber : FixedColours.radioHint
                    font.pixelSize: 13
                    font.letterSpacing: 0.6
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                }
                Item { width: 1; height: 22 }
                SpectrumWave {
                    objectName: "spectrum"
                    width: parent.width
                    playing: radio.playing
                    busy: radio.busy
                }
            }
        }

        Row {
            id: buttons
            objectName: "radioButtons"
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 14

            TvButton {
                objectName: "playPause"
                anchors.verticalCenter: parent.verticalCenter
                primary: true
                autofocus: true
                icon: radio.playing ? "\u275A\u275A" : "\u25B6"
                label: LanguageScope.texts.tr(radio.playing ? "pause" : "play")
                onPressed: radio.playPause()
            }
            FocusableCard {
                id: favouriteChip
                objectName: "favouriteChip"
                visible: radio.hasStation
                cardEnabled: radio.hasStation
                anchors.verticalCenter: parent.verticalCenter
                radius: 24
                border: true
                grow: false
                readonly property bool lit: favouriteChip.focused || radio.favourite
                onTapped: radio.toggleFavourite()

                Rectangle {
                    anchors.fill: parent
                    implicitWidth: chipText.implicitWidth + 36
                    implicitHeight: 48
                    radius: 24
                    color: favouriteChip.lit ? FixedColours.amber : FixedColours.withOpacity(FixedColours.white, 0.06)
                    border.width: 1
                    border.color: FixedColours.withOpacity(FixedColours.amber, 0.45)
                    Behavior on color { ColorAnimation { duration: 220 } }
                    AppText {
                        id: chipText
                        anchors.centerIn: parent
                        text: LanguageScope.texts.tr("add_favorite")
                        color: favouriteChip.lit ? FixedColours.onAmber : FixedColours.white
                        font.weight: Font.Bold
                        wrapMode: Text.NoWrap
                        Behavior on color { ColorAnimation { duration: 220 } }
                    }
                }
            }
            TvButton {
                objectName: "stopButton"
                anchors.verticalCenter: parent.verticalCenter
                icon: "\u25A0"
                label: LanguageScope.texts.tr("radio_stopped")
                onPressed: radio.stop()
            }
            TvButton {
                objectName: "logsButton"
                anchors.verticalCenter: parent.verticalCenter
                icon: "\u2630"
                label: LanguageScope.texts.tr("logs")
                onPressed: radio.showLogs()
            }
        }
    }
}
