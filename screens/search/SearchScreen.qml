pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tarvelion

// The full-screen search over the loaded live channels, movies and series:
// the search field on top, then the results pane (scope chips with counts,
// the status line and the results of the chosen scope).
ScreenFrame {
    id: screen
    objectName: "searchScreen"
    required property AppController controller

    readonly property SearchResultsState results: searchModel.results
    readonly property int scope: results ? results.scope : Enums.SearchScope.all

    SearchScreenModel {
        id: searchModel
        controller: screen.controller
        onFocusFieldRequested: if (!input.activeFocus) DialogHost.requestFocus(input)
        // Outside a navigator, or once its entrance has ended, there is no
        // animation to wait for; else the route's activation schedules it.
        onPaneShown: if (!screen.StackView.view || screen.StackView.status === StackView.Active) focusFieldLater(screen)
    }

    Component.onCompleted: searchModel.buildIndexAfterFrame(pane)
    StackView.onActivated: searchModel.focusFieldLater(screen)

    function back() {
        if (PageNavigator.canPop())
            PageNavigator.pop()
    }

    Column {
        anchors.fill: parent
        spacing: 14

        // ---- the search field ----
        Row {
            id: field
            objectName: "searchField"
            width: parent.width
            height: 48
            spacing: 10

            FocusableCard {
                id: backButton
                objectName: "backButton"
                width: 44
                height: 44
                radius: 22
                anchors.verticalCenter: parent.verticalCenter
                onTapped: screen.back()
                Rectangle {
                    anchors.fill: parent
                    radius: 22
                    color: backButton.focused ? ThemeScope.focusAccent : FixedColours.withOpacity(FixedColours.white, 0.12)
                    SearchGlyph {
                        anchors.centerIn: parent
                        kind: "back"
                        size: 24
                        color: backButton.focused ? FixedColours.black : FixedColours.white
                    }
                }
            }

            Rectangle {
                id: box
                width: parent.width - 54
                height: 48
                radius: 12
                color: FixedColours.withOpacity(FixedColours.panel, 0.92)
                border.width: input.activeFocus ? 2 : 1.2
                border.color: input.activeFocus ? FixedColours.amber : FixedColours.faintRing

                SearchGlyph {
                    id: searchIcon
                    // Anchored, not placed: at the right in right-to-left.
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    kind: "search"
                    size: 22
                    color: input.activeFocus ? FixedColours.amber : FixedColours.secondaryText
                }

                TextInput {
                    id: input
                    objectName: "searchInput"
                    anchors.left: searchIcon.right
                    anchors.leftMargin: 8
                    width: box.width - 14 - searchIcon.width - 8 - (clearButton.visible ? clearButton.width + 12 : 14)
                    horizontalAlignment: TextInput.AlignLeft
                    anchors.verticalCenter: parent.verticalCenter
                    clip: true
                    color: FixedColours.white
                    cursorDelegate: Rectangle {
                        width: 2
                        color: FixedColours.amber
                        visible: input.cursorVisible
                    }
                    selectionColor: FixedColours.withOpacity(FixedColours.amber, 0.4)
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    activeFocusOnTab: true
                    onTextChanged: if (screen.results) screen.results.onQueryChanged(text)

                    // Down and Tab leave the field, Escape closes the screen;
                    // all else (repeats too) is the field's.
                    Keys.onPressed: (event) => {
                        if (event.isAutoRepeat)
                            return
                        if (event.key === Qt.Key_Down || event.key === Qt.Key_Tab) {
                            const next = input.nextItemInFocusChain(true)
                            if (next)
                                next.forceActiveFocus(Qt.TabFocusReason)
                            event.accepted = true
                        } else if (event.key === Qt.Key_Escape) {
                            screen.back()
                            event.accepted = true
                        }
                    }

                    Text {
                        objectName: "searchHint"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        visible: input.text === ""
                        text: LanguageScope.texts.tr("search_hint")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: FixedColours.mutedText
                        font.pixelSize: 16
                        font.weight: Font.Medium
                    }
                }

                FocusableCard {
                    id: clearButton
                    objectName: "clearButton"
                    visible: input.text !== ""
                    cardEnabled: visible
                    width: 32
                    height: 32
                    radius: 16
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    onTapped: {
                        // The field's text change restarts the debounce;
                        // clear then stops it and drops what still runs.
                        input.text = ""
                        if (screen.results)
                            screen.results.clear()
                        input.forceActiveFocus()
                    }
                    SearchGlyph {
                        anchors.centerIn: parent
                        kind: "close"
                        size: 20
                        color: clearButton.focused ? FixedColours.amber : FixedColours.secondaryText
                    }
                }
            }
        }

        // ---- the results pane ----
        Item {
            id: pane
            objectName: "searchResults"
            width: parent.width
            height: parent.height - field.height - parent.spacing

            ListView {
                id: chips
                objectName: "scopeChips"
                width: parent.width
                height: 44
                orientation: ListView.Horizontal
                spacing: 8
                interactive: false
                model: [Enums.SearchScope.all, Enums.SearchScope.live, Enums.SearchScope.movie, Enums.SearchScope.series]
                delegate: FocusableCard {
                    id: chip
                    required property int modelData
                    readonly property bool selected: screen.scope === modelData
                    readonly property int count: !screen.results ? 0
                        : modelData === Enums.SearchScope.live ? screen.results.liveCount
                        : modelData === Enums.SearchScope.movie ? screen.results.movieCount
                        : modelData === Enums.SearchScope.series ? screen.results.seriesCount
                        : screen.results.totalCount
                    objectName: "scopeChip" + modelData
                    height: 36
                    width: chipText.implicitWidth + 32
                    radius: 18
                    y: 4
                    onTapped: if (screen.results) screen.results.scope = modelData
                    Rectangle {
                        anchors.fill: parent
                        radius: 18
                        color: chip.selected || chip.focused ? ThemeScope.focusAccent
                                                             : FixedColours.withOpacity(FixedColours.white, 0.1)
                        border.width: 1.6
                        border.color: chip.selected || chip.focused ? FixedColours.amber : "transparent"
                        Text {
                            id: chipText
                            objectName: "chipText"
                            anchors.centerIn: parent
                            text: screen.results ? screen.results.chipText(LanguageScope.texts.tr(screen.results.chipKey(chip.modelData)),
                                                                            chip.count) : ""
                            textFormat: Text.PlainText
                            color: chip.selected || chip.focused ? FixedColours.black : FixedColours.white
                            font.pixelSize: 13
                            font.weight: Font.ExtraBold
                        }
                    }
                }
            }

            Text {
                id: status
                objectName: "statusLine"
                y: chips.height + 8
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: !screen.results ? ""
                      : LanguageScope.texts.tr(screen.results.statusKey, {
                                                   "movies": screen.results.movieCount,
                                                   "series": screen.results.seriesCount,
                                                   "live": screen.results.liveCount })
                textFormat: Text.PlainText
                color: FixedColours.amberDark
                font.pixelSize: 13
                font.weight: Font.Bold
            }

            Item {
                id: body
                objectName: "resultsBody"
                y: status.y + status.height + 12
                width: parent.width
                height: parent.height - y
                readonly property bool nothing: !screen.results || screen.results.queryEmpty
                                                || screen.results.totalCount === 0

                Text {
                    objectName: "bodyMessage"
                    anchors.centerIn: parent
                    visible: body.nothing
                    text: LanguageScope.texts.tr(screen.results && !screen.results.queryEmpty ? "search_none"
                                                                                              : "search_empty")
                    textFormat: Text.PlainText
                    color: FixedColours.secondaryText
                    font.pixelSize: 18
                    font.weight: Font.Bold
                }

                PosterGrid {
                    objectName: "resultsGrid"
                    anchors.fill: parent
                    padding: 0
                    visible: !body.nothing && (screen.scope === Enums.SearchScope.movie
                                               || screen.scope === Enums.SearchScope.series)
                    model: !screen.results ? null
                           : screen.scope === Enums.SearchScope.series ? screen.results.seriesHits : screen.results.movieHits
                    emptyMessage: LanguageScope.texts.tr("search_none")
                    cacheExtent: 480
                    progressOf: (row) => row.progress
                    isLocked: (row) => row.locked
                    onOpen: (row) => searchModel.openResult(screen.scope, row)
                    longPressEnabled: true
                    onLongPress: (row) => searchModel.toggleResultLock(screen.scope, row)
                }

                ListView {
                    objectName: "liveList"
                    anchors.fill: parent
                    visible: !body.nothing && screen.scope === Enums.SearchScope.live
                    clip: true
                    spacing: 6
                    cacheBuffer: 480
                    boundsBehavior: Flickable.StopAtBounds
                    keyNavigationEnabled: false
                    model: screen.results ? screen.results.liveHits : null
                    delegate: SearchLiveRow {
                        required property int index
                        required property string name
                        required property string num
                        required property string icon
                        required property var model
                        width: ListView.view.width
                        itemName: name
                        itemNumber: num
                        iconUrl: icon
                        lockMarked: model.locked
                        onTapped: searchModel.playLiveResult(index)
                        onFocusGained: ListView.view.positionViewAtIndex(index, ListView.Contain)
                        hasLongPress: true
                        onLongPressed: searchModel.toggleResultLock(Enums.SearchScope.live, index)
                    }
                }

                // Scope all: the non-empty kinds one after the other, as one
                // list that builds only the rows in view.
                ListView {
                    id: all
                    objectName: "allList"
                    anchors.fill: parent
                    visible: !body.nothing && screen.scope === Enums.SearchScope.all
                    clip: true
                    cacheBuffer: 480
                    keyNavigationEnabled: false
                    boundsBehavior: Flickable.StopAtBounds
                    model: screen.results ? screen.results.allRows : null
                    readonly property real tileWidth: (width - 30) / 4

                    delegate: Item {
                        id: allRow
                        required property int index
                        required property int kind
                        required property int scope
                        required property string labelKey
                        required property int count
                        required property int hitRow
                        required property var item
                        // Kinds of row: 0 header, 1 live channel, 2 posters.
                        width: ListView.view.width
                        height: kind === 0 ? 34 : kind === 1 ? 62 : all.tileWidth * 1.5 + 10

                        SearchSectionHeader {
                            visible: allRow.kind === 0
                            y: 4
                            labelKey: allRow.labelKey
                            count: allRow.count
                        }
                        SearchLiveRow {
                            objectName: allRow.kind === 1 ? "allLiveRow" : ""
                            visible: allRow.kind === 1
                            cardEnabled: visible
                            width: parent.width
                            itemName: allRow.item.name ?? ""
                            itemNumber: allRow.item.num ?? ""
                            iconUrl: allRow.item.icon ?? ""
                            lockMarked: allRow.item.locked ?? false
                            onTapped: searchModel.playLiveResult(allRow.hitRow)
                            hasLongPress: true
                            onLongPressed: searchModel.toggleResultLock(Enums.SearchScope.live, allRow.hitRow)
                            onFocusGained: all.positionViewAtIndex(allRow.index, ListView.Contain)
                        }
                        Row {
                            visible: allRow.kind === 2
                            spacing: 10
                            Repeater {
                                // Built only for a posters row: the row's hits, read from the hit model.
                                model: SearchHitRange {
                                    hits: allRow.kind !== 2 || !screen.results ? null
                                        : allRow.scope === Enums.SearchScope.movie ? screen.results.movieHits
                                        : screen.results.seriesHits
                                    first: allRow.hitRow
                                    count: allRow.kind === 2 ? allRow.count : 0
                                }
                                delegate: PosterCard {
                                    required property int index
                                    required property var model
                                    readonly property int hitRow: allRow.hitRow + index
                                    objectName: "allPosterCard"
                                    width: all.tileWidth
                                    height: all.tileWidth * 1.5
                                    itemName: model.name
                                    itemYear: model.year
                                    itemRating: model.rating
                                    artworkUrl: PosterLayout.artworkUrl(model.poster, model.icon)
                                    locked: model.locked
                                    progress: model.progress
                                    onTapped: searchModel.openResult(allRow.scope, hitRow)
                                    hasLongPress: true
                                    onLongPressed: searchModel.toggleResultLock(allRow.scope, hitRow)
                                    onFocusGained: all.positionViewAtIndex(allRow.index, ListView.Contain)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
