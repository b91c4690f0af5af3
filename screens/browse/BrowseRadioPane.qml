import QtQuick
import Tarvelion

// The radio information pane: the selected station's logo, the equaliser and
// the on-air state above; its name, country and stream, the player's state
// and the favourite button below.
Rectangle {
    id: pane
    required property BrowseScreenModel browse
    property color accent: ThemeScope.focusAccent
    color: ThemeScope.background
    readonly property bool onAir: browse.stationOnAir

    Rectangle {
        id: upper
        width: pane.width
        height: (pane.height - 8) * 3 / 5
        radius: 12
        color: FixedColours.panel

        Column {
            anchors.centerIn: parent
            width: parent.width - 36
            spacing: 10

            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 88
                height: 88
                StationIcon {
                    anchors.centerIn: parent
                    radio: true
                    size: 56
                }
                ArtImage {
                    anchors.fill: parent
                    visible: http
                    url: pane.browse.hasSelection ? pane.browse.selectedIcon : ""
                    role: ArtRole.Radio
                    fillMode: Image.PreserveAspectFit
                    verticalAlignment: Image.AlignVCenter
                }
            }
            EqualizerBars {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 90
                height: 56
                count: 9
                playing: pane.onAir
                color: pane.accent
            }
            AppText {
                objectName: "radioState"
                anchors.horizontalCenter: parent.horizontalCenter
                text: LanguageScope.texts.tr(pane.onAir ? "radio_on_air" : "radio_stopped")
                color: pane.onAir ? pane.accent : FixedColours.mutedText
                wrapMode: Text.NoWrap
                font.pixelSize: 14
                font.weight: Font.Bold
            }
        }
    }

    Rectangle {
        id: lower
        y: upper.height + 8
        width: pane.width
        height: pane.height - y
        radius: 12
        color: FixedColours.panel

        Column {
            x: 14
            y: 12
            width: parent.width - 28
            spacing: 6
            AppText {
                objectName: "stationName"
                width: parent.width
                text: pane.browse.hasSelection ? pane.browse.selectedName : "\u2014"
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            AppText {
                width: parent.width
                text: pane.browse.stationInfo
                color: FixedColours.amberDark
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 13
            }
            AppText {
                width: parent.width
                text: pane.browse.stationStatus
                color: FixedColours.secondaryText
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                font.pixelSize: 12
            }
        }
        FocusableCard {
            id: favourite
            objectName: "favouriteButton"
            visible: pane.browse.hasSelection
            cardEnabled: pane.browse.hasSelection
            x: 14
            y: lower.height - height - 12
            width: lower.width - 28
            height: 40
            radius: 24
            onTapped: pane.browse.toggleRadioFavourite()
            readonly property bool filled: focused || pane.browse.stationFavourite
            Rectangle {
                anchors.fill: parent
                radius: 20
                color: favourite.filled ? pane.accent : FixedColours.withOpacity(FixedColours.white, 0.08)
                AppText {
                    anchors.centerIn: parent
                    text: pane.browse.stationFavourite ? "\u2605  " + LanguageScope.texts.tr("favorites")
                                                       : "\u2606  " + LanguageScope.texts.tr("add_favorite")
                    color: favourite.filled ? FixedColours.black : FixedColours.bodyText
                    wrapMode: Text.NoWrap
                    font.pixelSize: 14
                    font.weight: Font.Bold
                }
            }
        }
    }
}
