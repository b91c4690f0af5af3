import QtQuick
import Tarvelion

// Bento: the live tile over series and radios on the left (12 shares), the
// movies tile on the right (5 shares); the left column splits 14 to 10, its
// lower row 3 to 2.
Row {
    id: layout
    objectName: "bentoLayout"
    required property HomeScreenState home
    required property AppController controller
    readonly property real gap: Sizing.clamp(0.014, Math.min(Window.width > 0 ? Window.width : 1600,
                                                            Window.height > 0 ? Window.height : 900), 8, 16)
    spacing: gap

    Column {
        id: left
        width: (layout.width - layout.gap) * 12 / 17
        height: layout.height
        spacing: layout.gap
        HomeLiveTile {
            width: left.width
            height: (left.height - layout.gap) * 14 / 24
            home: layout.home
            controller: layout.controller
        }
        Row {
            id: lower
            width: left.width
            height: (left.height - layout.gap) * 10 / 24
            spacing: layout.gap
            HomeSectionTile {
                width: (lower.width - layout.gap) * 3 / 5
                height: lower.height
                home: layout.home
                kind: "series"
            }
            HomeRadioTile {
                width: (lower.width - layout.gap) * 2 / 5
                height: lower.height
                home: layout.home
            }
        }
    }
    HomeSectionTile {
        width: (layout.width - layout.gap) * 5 / 17
        height: layout.height
        home: layout.home
        kind: "movie"
    }
}
