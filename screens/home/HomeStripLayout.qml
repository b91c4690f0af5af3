import QtQuick
import Tarvelion

// Strip: the live tile across the top (10 shares), below it movies, series
// and radios side by side (13 shares).
Column {
    id: layout
    objectName: "stripLayout"
    required property HomeScreenState home
    required property AppController controller
    readonly property real gap: Sizing.clamp(0.014, Math.min(Window.width > 0 ? Window.width : 1600,
                                                            Window.height > 0 ? Window.height : 900), 8, 16)
    spacing: gap

    HomeLiveTile {
        width: layout.width
        height: (layout.height - layout.gap) * 10 / 23
        home: layout.home
        controller: layout.controller
    }
    Row {
        id: lower
        readonly property real third: (layout.width - 2 * layout.gap) / 3
        width: layout.width
        height: (layout.height - layout.gap) * 13 / 23
        spacing: layout.gap
        HomeSectionTile {
            width: lower.third
            height: lower.height
            home: layout.home
            kind: "movie"
        }
        HomeSectionTile {
            width: lower.third
            height: lower.height
            home: layout.home
            kind: "series"
        }
        HomeRadioTile {
            width: lower.third
            height: lower.height
            home: layout.home
        }
    }
}
