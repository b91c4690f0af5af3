import QtQuick
import Tarvelion

// Hero: the live tile on the left half; on the right half movies over
// series, and the radios as a pill 52 px high.
Row {
    id: layout
    objectName: "heroLayout"
    required property HomeScreenState home
    required property AppController controller
    readonly property real gap: Sizing.clamp(0.014, Math.min(Window.width > 0 ? Window.width : 1600,
                                                            Window.height > 0 ? Window.height : 900), 8, 16)
    readonly property real half: (width - gap) / 2
    spacing: gap

    HomeLiveTile {
        width: layout.half
        height: layout.height
        home: layout.home
        controller: layout.controller
    }
    Column {
        id: right
        readonly property real tileHeight: Math.max(0, (layout.height - 52 - 2 * layout.gap) / 2)
        width: layout.half
        height: layout.height
        spacing: layout.gap
        HomeSectionTile {
            width: right.width
            height: right.tileHeight
            home: layout.home
            kind: "movie"
        }
        HomeSectionTile {
            width: right.width
            height: right.tileHeight
            home: layout.home
            kind: "series"
        }
        HomeRadioTile {
            width: right.width
            height: 52
            pill: true
            home: layout.home
        }
    }
}
