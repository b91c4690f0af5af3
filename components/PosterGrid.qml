pragma ComponentBehavior: Bound
import QtQuick
import Tarvelion

// The vertical grid of four 2:3 poster cards per row. Items come from a list
// model whose roles are named after the StreamItem fields; only the rows in
// view plus the cache extent have cards. Every card action goes back to the
// screen as a signal with the row and the item's id.
Item {
    id: grid

    // A QAbstractItemModel with at least the roles id, name, year, rating,
    // poster and icon.
    property var model: null
    // Already localised; shown when the model has no rows.
    property string emptyMessage: ""
    property string selectedId: ""
    property bool focusSelected: false
    // Optional functions of a row's data (its roles as members).
    property var progressOf: null
    property var isLocked: null
    property var tagOf: null
    property bool longPressEnabled: false
    // How far beyond the visible area cards stay built, in pixels.
    property real cacheExtent: 400
    // Outer padding on each side; the scroll jump's row stride follows it.
    property real padding: 10

    readonly property real tileWidth: PosterLayout.tileWidth(width - 2 * padding)
    readonly property real tileHeight: tileWidth * 1.5
    readonly property int count: gridState.count
    readonly property alias view: view

    signal open(int row, string itemId)
    signal longPress(int row, string itemId)
    signal select(int row, string itemId)

    function scrollToSelected() {
        return gridState.scrollToSelected()
    }

    AppText {
        objectName: "emptyMessage"
        anchors.centerIn: parent
        width: parent.width
        visible: gridState.count === 0
        text: grid.emptyMessage
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 18
        font.weight: Font.Bold
    }

    GridView {
        id: view
        objectName: "posterGridView"
        // The view fits exactly four cells: each cell is a tile and the 10 px
        // gap after it, so the last gap reaches into the right padding (a
        // quarter pixel more keeps rounding from dropping a column).
        anchors.fill: parent
        anchors.leftMargin: grid.padding
        anchors.rightMargin: grid.padding - 10.25
        visible: gridState.count > 0
        topMargin: grid.padding
        bottomMargin: grid.padding
        cellWidth: grid.tileWidth + 10
        cellHeight: grid.tileHeight + 10
        cacheBuffer: grid.cacheExtent
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: grid.model
        // Arrow keys move the current cell; the focus follows it.
        onCurrentItemChanged: if (activeFocus && currentItem) currentItem.forceActiveFocus()

        delegate: PosterCard {
            required property var model
            required property int index
            required property string name
            required property string year
            required property string rating
            required property string poster
            required property string icon

            width: grid.tileWidth
            height: grid.tileHeight
            itemName: name
            itemYear: year
            itemRating: rating
            artworkUrl: PosterLayout.artworkUrl(poster, icon)
            // The screen's callbacks for the row's progress, lock and tag.
            // qmllint disable type
            progress: grid.progressOf ? grid.progressOf(model) : 0
            locked: grid.isLocked ? grid.isLocked(model) : false
            tag: grid.tagOf ? grid.tagOf(model) : ""
            // qmllint enable type
            autofocus: grid.focusSelected && grid.selectedId !== "" && model.id === grid.selectedId
            hasLongPress: grid.longPressEnabled
            onTapped: grid.open(index, model.id)
            onLongPressed: grid.longPress(index, model.id)
            onFocusGained: {
                view.currentIndex = index
                grid.select(index, model.id)
            }
        }
    }

    PosterGridState {
        id: gridState
        view: view
        gridWidth: grid.width
        // qmllint disable type
        model: grid.model
        // qmllint enable type
        selectedId: grid.selectedId
        leftPadding: grid.padding
        rightPadding: grid.padding
    }
}
