import QtQuick
import Tarvelion

// Minimal: one row of fixed-size tiles at the bottom centre, aligned at
// their bottom edges and scaled down as a whole to fit.
Item {
    id: layout
    objectName: "minimalLayout"
    required property HomeScreenState home
    required property AppController controller
    readonly property real gap: Sizing.clamp(0.014, Math.min(Window.width > 0 ? Window.width : 1600,
                                                            Window.height > 0 ? Window.height : 900), 8, 16)

    Row {
        id: row
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 22
        transformOrigin: Item.Bottom
        scale: implicitWidth > 0 && implicitHeight > 0
               ? Math.min(1, layout.width / implicitWidth, layout.height / implicitHeight) : 1
        HomeLiveTile {
            anchors.bottom: row.bottom
            width: 420
            height: 340
            fullVideo: true
            home: layout.home
            controller: layout.controller
        }
        HomeSectionTile {
            anchors.bottom: row.bottom
            width: 300
            height: 300
            home: layout.home
            kind: "movie"
            drawnScale: row.scale
        }
        HomeSectionTile {
            anchors.bottom: row.bottom
            width: 280
            height: 280
            home: layout.home
            kind: "series"
            drawnScale: row.scale
        }
        HomeRadioTile {
            anchors.bottom: row.bottom
            width: 250
            height: 250
            home: layout.home
            drawnScale: row.scale
        }
    }
}
