import QtQuick
import Tarvelion

// The frame of every home tile: a focusable card (radius 16) whose dark
// panel wears the amber ring, 2.5 px, while focused and a faint 1 px ring
// otherwise. Activating it opens the tile's section.
FocusableCard {
    id: tile
    required property HomeScreenState home
    // "live", "movie", "series" or "radio".
    required property string kind
    default property alias tileContent: panel.content
    // Content that reaches the rounded corners is clipped to them. The clip
    // is a shader pass over the whole tile, and it renders the tile's
    // content off screen again whenever any of it changes: a tile whose
    // content stays clear of the corners leaves it off.
    property bool clipToShape: true

    radius: 16
    border: false
    // A tile whose content stays still is drawn once into a texture of its
    // own and from there on every frame (the live preview draws 25 a
    // second) only copies that, its rounded clip included.
    property bool stillContent: true
    // The scale the layout draws the tile at (the minimal layout shrinks its
    // row to fit): a shrunk texture is filtered through its mipmaps, so the
    // text in it stays legible.
    property real drawnScale: 1
    layer.enabled: tile.stillContent
    layer.smooth: tile.drawnScale < 1
    layer.mipmap: tile.drawnScale < 1
    onTapped: tile.home.activateSection(tile.kind)

    DialogPanel {
        id: panel
        anchors.fill: parent
        radius: tile.radius
        clipContent: tile.clipToShape
        borderColor: tile.focused ? FixedColours.amber : FixedColours.faintRing
        borderWidth: tile.focused ? 2.5 : 1
    }
}
