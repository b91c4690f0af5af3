import QtQuick
import Tarvelion

// The 2:3 poster tile of a movie or series: artwork, rating badge, title
// band, tag, lock mark and watch progress, inside a focusable card.
FocusableCard {
    id: card

    // The StreamItem fields the card shows. (Named apart from the model's
    // roles, so a grid delegate that takes the roles as required properties
    // does not shadow them.)
    property string itemName: ""
    property string itemYear: ""
    property string itemRating: ""
    // The item's artwork address (its poster, else its icon).
    property string artworkUrl: ""
    property real progress: 0
    property bool locked: false
    property string tag: ""
    readonly property string titleText: PosterLayout.titleText(itemName, itemYear)

    radius: 8
    grow: false
    border: false

    Item {
        id: box
        anchors.fill: parent

        Rectangle {
            anchors.fill: parent
            radius: 8
            color: "#FF141B26"
        }

        // The content is clipped square under the rounded ring: a rounded
        // mask needs an offscreen layer per card, which tripled the time to a
        // grid's first frame and cost about 75 MB for one screen of cards.
        Item {
            id: stack
            anchors.fill: parent
            clip: true

            ArtImage {
                objectName: "posterArt"
                anchors.fill: parent
                url: card.artworkUrl
                role: ArtRole.Poster
                fillMode: Image.PreserveAspectCrop
                horizontalAlignment: Image.AlignHCenter
                verticalAlignment: Image.AlignTop
            }

            Rectangle {
                objectName: "ratingBadge"
                visible: card.itemRating !== ""
                x: 8
                y: 8
                width: ratingText.implicitWidth + 16
                height: ratingText.implicitHeight + 6
                radius: 4
                color: FixedColours.white
                Text {
                    id: ratingText
                    anchors.centerIn: parent
                    text: card.itemRating
                    textFormat: Text.PlainText
                    color: "#FF111111"
                    font.pixelSize: 12
                    font.weight: Font.ExtraBold
                    lineHeight: 1.1
                }
            }

            Rectangle {
                objectName: "titleBand"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: title.implicitHeight
                color: "#E00B0F19"
                Text {
                    id: title
                    objectName: "title"
                    width: parent.width
                    leftPadding: 8
                    topPadding: 18
                    rightPadding: 8
                    bottomPadding: 8
                    text: card.titleText
                    textFormat: Text.PlainText
                    color: FixedColours.bodyText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    font.weight: Font.Bold
                    lineHeight: 1.2
                }
            }

            Rectangle {
                objectName: "tag"
                visible: card.tag !== ""
                anchors.top: parent.top
                anchors.topMargin: 8
                anchors.right: parent.right
                anchors.rightMargin: card.locked ? 30 : 8
                width: tagText.implicitWidth + 12
                height: tagText.implicitHeight + 4
                radius: 4
                color: "#CC000000"
                border.width: 1
                border.color: "#B3FFC107"
                Text {
                    id: tagText
                    anchors.centerIn: parent
                    text: card.tag
                    textFormat: Text.PlainText
                    color: FixedColours.amber
                    font.pixelSize: 11
                    font.weight: Font.ExtraBold
                    lineHeight: 1.1
                }
            }

            Item {
                objectName: "lock"
                visible: card.locked
                anchors.top: parent.top
                anchors.topMargin: 8
                anchors.right: parent.right
                anchors.rightMargin: 8
                width: 18
                height: 18
                // A soft dark halo in place of a blurred shadow: an effect
                // layer here cost a screen of cards 400 ms on first use.
                LockGlyph { anchors.centerIn: parent; size: 28; color: "#26000000" }
                LockGlyph { anchors.centerIn: parent; size: 23; color: "#4D000000" }
                LockGlyph { anchors.centerIn: parent; size: 18 }
            }

            TileProgressBar {
                objectName: "progress"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 4
                value: card.progress
            }
        }

        Rectangle {
            objectName: "cardRing"
            anchors.fill: parent
            radius: 8
            color: "transparent"
            border.width: card.focused ? 2.5 : 1
            border.color: card.focused ? FixedColours.amber : FixedColours.faintRing
        }
    }
}
