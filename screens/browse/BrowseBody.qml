pragma ComponentBehavior: Bound
import QtQuick
import Tarvelion

// The browse page's body: header bar over the main row (rail, category
// column, then a poster grid for movies and series or a row list and an
// information pane for live and radio), the live preview over its slot and,
// while the preview is expanded, the embedded player screen on top.
FocusScope {
    id: body
    required property BrowseScreenModel browse
    required property AppController controller

    readonly property color accent: ThemeScope.focusAccent
    readonly property bool emerald: ThemeScope.paletteName === "emerald"
    readonly property bool expanded: browse.previewExpanded
    readonly property bool stillLayers: !browse.isVod

    ThemedBackground { anchors.fill: parent }

    Item {
        id: stack
        objectName: "browseStack"
        anchors.fill: parent
        clip: true

        // Another entry's items were bound to the delegates the lists have:
        // like a new list, it shows from its top, the grid's top margin
        // included (the view's own move to the beginning leaves it out).
        Connections {
            target: body.browse
            function onShownListReplaced() {
                if (body.browse.isVod) {
                    grid.view.cancelFlick()
                    grid.view.positionViewAtBeginning()
                    grid.view.contentY = grid.view.originY - grid.view.topMargin
                } else {
                    rows.cancelFlick()
                    rows.positionViewAtBeginning()
                }
            }
        }

        // The content ignores the pointer and cannot take the focus while
        // the preview fills the page.
        FocusScope {
            id: content
            anchors.fill: parent
            enabled: !body.expanded
            focus: !body.expanded

            // The still parts of the page (header, rail, categories, the
            // information pane) are each drawn once into a texture of their
            // own and only copied while the preview draws its frames; the
            // channel rows, whose playing row moves, are drawn as they are.
            // The movie and series pages have no preview: there a texture
            // would only be drawn again whole on every change of entry (the
            // subtitle, the two tiles whose highlight moves), so they draw
            // these parts as they are.
            HeaderBar {
                id: header
                layer.enabled: body.stillLayers
                x: 0
                y: 4
                width: parent.width
                controller: body.controller
                title: LanguageScope.texts.tr(body.browse.sectionTitleKey)
                subtitle: body.browse.categoryName
                playlistName: body.browse.playlistName
                titleColour: body.emerald ? body.browse.emeraldTitleColour : ThemeScope.accent
            }

            Item {
                id: mainRow
                anchors.top: header.bottom
                anchors.topMargin: 6
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                // The flexible parts share what the rail leaves: 24 + 76 for
                // the poster grid, 24 + 34 + 42 for the lists and the pane.
                readonly property real unit: Math.max(0, width - 42) / 100

                BrowseRail {
                    id: rail
                    layer.enabled: body.stillLayers
                    anchors.left: parent.left
                    width: 42
                    height: parent.height
                    browse: body.browse
                }

                Rectangle {
                    id: categoryColumn
                    layer.enabled: body.stillLayers
                    anchors.left: rail.right
                    width: mainRow.unit * 24
                    height: parent.height
                    color: FixedColours.panel

                    ListView {
                        id: categories
                        objectName: "categoryList"
                        anchors.fill: parent
                        clip: true
                        model: body.browse.sections
                        cacheBuffer: 480
                        boundsBehavior: Flickable.StopAtBounds
                        keyNavigationEnabled: true
                        highlightMoveDuration: 0
                        // The keys step from the tile that has the focus, which
                        // a locked entry (focused, not opened) does not make
                        // the current section: the list's current index
                        // follows the focus, and a new section moves it.
                        readonly property int sectionRow: body.browse.sections.count > 0 ? body.browse.currentSectionRow : -1
                        currentIndex: sectionRow
                        onSectionRowChanged: currentIndex = sectionRow
                        onCurrentItemChanged: if (activeFocus && currentItem) currentItem.forceActiveFocus()
                        // The favourites and the other entries above the
                        // current one stay in view when the page opens.
                        Component.onCompleted: {
                            positionViewAtBeginning()
                            if (currentIndex >= 0)
                                positionViewAtIndex(currentIndex, ListView.Contain)
                        }
                        delegate: BrowseCategoryTile {
                            id: tileDelegate
                            width: categories.width
                            onFocusGained: categories.currentIndex = tileDelegate.index
                            browse: body.browse
                            accentFill: body.accent
                            badgeFill: body.emerald ? body.browse.emeraldBadgeColour : ThemeScope.accentAlt
                        }
                    }
                }

                PosterGrid {
                    id: grid
                    objectName: "browseGrid"
                    visible: body.browse.isVod
                    anchors.left: categoryColumn.right
                    width: mainRow.unit * 76
                    height: parent.height
                    model: body.browse.isVod ? body.browse.items : null
                    cacheExtent: 400
                    selectedId: body.browse.selectedId
                    focusSelected: body.browse.restoreFocus
                    longPressEnabled: true
                    emptyMessage: LanguageScope.texts.tr(body.browse.emptyTextKey)
                    progressOf: (row) => row.progress
                    isLocked: (row) => body.browse.isStreamMarked(row.id, body.browse.lockRevision)
                    tagOf: (row) => body.browse.tileTag(row.id, body.browse.categoryId, body.browse.lockRevision)
                    onOpen: (row) => body.browse.openDetailsAt(row)
                    onLongPress: (row) => body.browse.longPressItem(row)
                    onSelect: (row) => body.browse.focusGridItem(row)
                }

                Rectangle {
                    id: rowPane
                    visible: !body.browse.isVod
                    anchors.left: categoryColumn.right
                    width: mainRow.unit * 34
                    height: parent.height
                    color: FixedColours.panel

                    AppText {
                        objectName: "rowsEmpty"
                        anchors.centerIn: parent
                        width: parent.width - 20
                        horizontalAlignment: Text.AlignHCenter
                        visible: rows.count === 0
                        text: LanguageScope.texts.tr(body.browse.emptyTextKey)
                        font.pixelSize: 20
                        font.weight: Font.Bold
                    }

                    ListView {
                        id: rows
                        objectName: "rowList"
                        anchors.fill: parent
                        clip: true
                        visible: !body.browse.isVod
                        model: body.browse.isVod ? null : body.browse.items
                        cacheBuffer: 480
                        boundsBehavior: Flickable.StopAtBounds
                        keyNavigationEnabled: true
                        highlightMoveDuration: 0
                        onCurrentItemChanged: if (activeFocus && currentItem) currentItem.forceActiveFocus()
                        delegate: BrowseRow {
                            id: rowDelegate
                            width: rows.width
                            browse: body.browse
                            accentFill: body.accent
                            onFocusGained: rows.currentIndex = rowDelegate.index
                        }
                    }
                }

                BrowseLivePane {
                    id: livePane
                    layer.enabled: visible
                    visible: body.browse.isLive
                    anchors.left: rowPane.right
                    width: mainRow.unit * 42
                    height: parent.height
                    browse: body.browse
                    stack: stack
                    accent: body.accent
                }
                BrowseRadioPane {
                    id: radioPane
                    visible: body.browse.isRadio
                    anchors.left: rowPane.right
                    width: mainRow.unit * 42
                    height: parent.height
                    browse: body.browse
                    accent: body.accent
                }
            }
        }

        // The in-place preview: the one video view of the browse place, laid
        // exactly over the measured slot, or over the whole page when
        // expanded (the picture is never handed to another place).
        Item {
            id: preview
            objectName: "previewOverlay"
            visible: body.browse.showPreview
            x: body.browse.slotRect.x
            y: body.browse.slotRect.y
            width: body.browse.slotRect.width
            height: body.browse.slotRect.height

            NativePlayerView {
                id: video
                objectName: "previewVideo"
                anchors.fill: parent
                controller: body.controller
                surface: Enums.PlayerSurface.browse
                fit: 0
            }
            // While expanded the embedded player screen takes the taps; only
            // without it does the preview answer them, so a double tap
            // toggles fullscreen once.
            MouseArea {
                anchors.fill: parent
                enabled: !body.expanded || player.status !== Loader.Ready
                onClicked: body.browse.previewTap()
                onDoubleClicked: body.browse.previewDoubleTap()
            }
            LoadingSpinner {
                anchors.centerIn: parent
                size: 42
                visible: body.browse.playerBusy
            }
            // Bound, not set once: compact only while the preview is small,
            // and in the language shown now.
            NoSignalPlaceholder {
                objectName: "previewNoSignal"
                anchors.fill: parent
                visible: body.browse.playerError
                compact: !body.expanded
                text: LanguageScope.texts.tr("stream_unavailable")
            }
            LiveBadge {
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.top: parent.top
                anchors.topMargin: 10
                visible: !body.expanded
            }
        }

        Loader {
            id: player
            objectName: "embeddedPlayer"
            anchors.fill: parent
            active: body.expanded
            focus: body.expanded
            onActiveChanged: {
                if (!active)
                    return
                setSource("qrc:/Tarvelion/screens/player/PlayerScreen.qml",
                          { controller: body.controller, embedded: true, closeAction: body.browse.closeAction })
                DialogHost.requestFocus(player)
            }
        }
    }
}
