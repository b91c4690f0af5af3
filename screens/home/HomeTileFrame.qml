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

    radius: 16
    border: false
    onTapped: tile.home.activateSection(tile.kind)

    DialogPanel {
        id: panel
        anchors.fill: parent
        radius: tile.radius
        clipContent: true
        borderColor: tile.focused ? FixedColours.amber : FixedColours.faintRing
        borderWidth: tile.focused ? 2.5 : 1
    }
}
