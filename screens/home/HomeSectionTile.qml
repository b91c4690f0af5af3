import QtQuick
import Tarvelion

// The movies or series tile: the first item of the section's list as its
// picture (artwork, rating, name) over the dark fill, and the section's
// label in a pill; only the fill and the pill while the list is empty.
HomeTileFrame {
    id: tile
    objectName: tile.kind + "Tile"

    readonly property bool movie: tile.kind === "movie"
    readonly property bool hasItem: tile.movie ? tile.home.hasMovie : tile.home.hasSeries
    readonly property string itemName: tile.movie ? tile.home.movieName : tile.home.seriesName
    readonly property string artwork: tile.movie ? tile.home.movieArtwork : tile.home.seriesArtwork
    readonly property string rating: tile.movie ? tile.home.movieRating : tile.home.seriesRating

    Item {
        anchors.fill: parent

        ArtImage {
            objectName: "tileArt"
            anchors.fill: parent
            visible: tile.hasItem && http
            url: tile.hasItem ? tile.artwork : ""
            role: ArtRole.Poster
            verticalAlignment: Image.AlignTop
        }
        Rectangle {
            objectName: "tileRating"
            // Over the band, which reaches it in a short tile.
            z: 1
            anchors.left: parent.left
            anchors.leftMargin: 10
            y: 10
            visible: tile.hasItem && tile.rating !== ""
            width: ratingText.implicitWidth + 14
            height: ratingText.implicitHeight + 6
            radius: 6
            color: FixedColours.white
            AppText {
                id: ratingText
                anchors.centerIn: parent
                text: tile.rating
                color: FixedColours.panel
                wrapMode: Text.NoWrap
                font.pixelSize: 13
                font.weight: Font.ExtraBold
            }
        }
        Rectangle {
            objectName: "tileBand"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: band.implicitHeight + 24
            color: FixedColours.tileBand
            Column {
                id: band
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8
                AppText {
                    objectName: "tileItemName"
                    width: band.width
                    visible: tile.hasItem
                    text: tile.itemName
                    // Two lines only where the band then stays below the
                    // rating (Arabic lines are taller than Latin ones): the
                    // rating takes the top 40 px; two lines of 16 px (24 px
                    // each in Arabic), the pill and the margins 110.
                    maximumLineCount: tile.height >= 150 ? 2 : 1
                    elide: Text.ElideRight
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                Rectangle {
                    // At the start edge: the right in right-to-left.
                    anchors.left: parent.left
                    width: pillText.implicitWidth + 20
                    height: pillText.implicitHeight + 8
                    radius: height / 2
                    color: FixedColours.panel
                    border.width: 1
                    border.color: FixedColours.faintRing
                    AppText {
                        id: pillText
                        objectName: "tileLabel"
                        anchors.centerIn: parent
                        text: LanguageScope.texts.tr(tile.movie ? "movies" : "series").toUpperCase()
                        wrapMode: Text.NoWrap
                        font.pixelSize: 13
                        font.weight: Font.ExtraBold
                        font.letterSpacing: 1.2
                    }
                }
            }
        }
    }
}
