import QtQuick
import Tarvelion

// The live tile: the home preview of the one video picture with its badge,
// beside an information panel (bento, strip, hero) or filling the tile
// (minimal). It holds the focus when home opens.
HomeTileFrame {
    id: tile
    objectName: "liveTile"
    required property AppController controller
    property bool fullVideo: false

    kind: "live"
    autofocus: true
    grow: fullVideo
    // The video changes with every frame, and the clip would draw the whole
    // tile again each time. Beside the information panel the video and the
    // text keep clear of the rounded corners; only the full-video tile
    // needs its picture cut to them.
    clipToShape: fullVideo
    stillContent: false

    // A row, so that Arabic puts the video first.
    Row {
        anchors.fill: parent

        // The information panel of the panel variant: 2 shares of the width.
        Item {
            id: info
            visible: !tile.fullVideo
            // Still beside the moving picture: drawn once into a texture
            // (again when the minute turns), not with every video frame.
            layer.enabled: visible
            width: tile.fullVideo ? 0 : parent.width * 2 / 5
            height: parent.height
            Column {
                id: infoColumn
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0
                // Shrinks toward its start edge, away from the video.
                transformOrigin: infoColumn.LayoutMirroring.enabled ? Item.Right : Item.Left
                scale: implicitWidth > 0 && implicitHeight > 0
                       ? Math.min(1, (info.width - 24) / implicitWidth, (info.height - 16) / implicitHeight) : 1
                AppText {
                    anchors.left: parent.left
                    text: "\uD83D\uDCFA"
                    color: FixedColours.amber
                    wrapMode: Text.NoWrap
                    font.pixelSize: 44
                }
                Item { width: 1; height: 10 }
                AppText {
                    anchors.left: parent.left
                    text: LanguageScope.texts.tr("live_tv")
                    wrapMode: Text.NoWrap
                    font.pixelSize: 24
                    font.weight: Font.ExtraBold
                }
                Item { width: 1; height: 12 }
                Rectangle {
                    objectName: "localAccess"
                    anchors.left: parent.left
                    width: access.implicitWidth + 20
                    height: access.implicitHeight + 12
                    radius: 10
                    color: FixedColours.withOpacity(ThemeScope.accent, 0.14)
                    Row {
                        id: access
                        anchors.centerIn: parent
                        spacing: 0
                        AppText {
                            text: LanguageScope.texts.tr("local_access") + " "
                            wrapMode: Text.NoWrap
                            font.pixelSize: 14
                        }
                        AppText {
                            objectName: "localAccessTime"
                            text: tile.home.dateText + " " + tile.home.clockText
                            color: ThemeScope.accent
                            wrapMode: Text.NoWrap
                            font.pixelSize: 14
                            font.weight: Font.Bold
                        }
                    }
                }
            }
        }

        // The video: 3 shares of the width, or the whole tile.
        Item {
            id: video
            width: parent.width - info.width
            height: parent.height

            NativePlayerView {
                objectName: "homePreview"
                anchors.fill: parent
                anchors.margins: tile.fullVideo ? 0 : 8
                controller: tile.controller
                surface: Enums.PlayerSurface.home
                ready: tile.home.previewShown
                radius: 14
                fit: 2
            }
            LiveBadge {
                objectName: "liveBadge"
                anchors.left: parent.left
                anchors.leftMargin: 12 + (tile.fullVideo ? 0 : 8)
                y: 12 + (tile.fullVideo ? 0 : 8)
                label: tile.home.badgeLabel
            }
            AppText {
                objectName: "liveTileCaption"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: tile.fullVideo ? 16 : 20
                visible: text !== ""
                text: tile.fullVideo
                      ? (tile.home.radioOnAir ? tile.home.radioName : LanguageScope.texts.tr("live_tv"))
                      : tile.home.radioName
                wrapMode: Text.NoWrap
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pixelSize: tile.fullVideo ? 24 : 18
                font.weight: Font.ExtraBold
            }
        }
    }
}
