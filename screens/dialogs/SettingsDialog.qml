import QtQuick
import Tarvelion

// Palette, home layout and the player and list preferences. Every row writes
// through the settings at once, and the dialog shows the stored values as
// they change. No control has the focus when it opens.
FocusScope {
    id: dialog
    objectName: "settingsDialog"
    property AppController controller: null

    readonly property real windowWidth: Window.width > 0 ? Window.width : 1280
    readonly property real windowHeight: Window.height > 0 ? Window.height : 720

    implicitWidth: panel.width
    implicitHeight: panel.height

    SettingsDialogModel {
        id: model
        controller: dialog.controller
    }
    readonly property QtObject settings: model.settings

    component Gap: Item { width: 1 }

    DialogPanel {
        id: panel
        width: Math.min(980, dialog.windowWidth * 0.94)
        height: Math.min(720, dialog.windowHeight * 0.94)
        radius: 22

        Column {
            id: layout
            x: 22
            y: 22
            width: panel.width - 44
            height: panel.height - 44
            spacing: 6

            AppText {
                id: title
                anchors.horizontalCenter: parent.horizontalCenter
                text: LanguageScope.tr("settings")
                font.pixelSize: 20
                font.weight: Font.Black
                wrapMode: Text.NoWrap
            }
            AppText {
                id: version
                anchors.horizontalCenter: parent.horizontalCenter
                text: "v1.0.1"
                color: "#FFB8C0CC"
                font.pixelSize: 13
                wrapMode: Text.NoWrap
            }

            Row {
                id: bodyRow
                width: parent.width
                height: parent.height - title.height - version.height - closeButton.height - 3 * layout.spacing - 12
                spacing: 18

                Flickable {
                    id: scroller
                    objectName: "settingsList"
                    width: (bodyRow.width - bodyRow.spacing) * 0.75
                    height: bodyRow.height
                    contentWidth: width
                    contentHeight: list.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds

                    // Keeps the focused control in view as the arrows move through the list.
                    function reveal(item) {
                        const p = item.mapToItem(list, 0, 0)
                        if (p.y < contentY)
                            contentY = Math.max(0, p.y - 8)
                        else if (p.y + item.height > contentY + height)
                            contentY = Math.min(contentHeight - height, p.y + item.height - height + 8)
                    }

                    Column {
                        id: list
                        width: scroller.width
                        spacing: 0

                        SectionLabel { text: LanguageScope.tr("appearance") }
                        Flow {
                            width: parent.width
                            spacing: 8
                            Repeater {
                                model: [["royal_navy", "navy"], ["swift_charcoal", "charcoal"],
                                        ["midnight_sapphire", "sapphire"], ["deep_obsidian", "emerald"]]
                                delegate: OptionPill {
                                    required property var modelData
                                    objectName: "theme_" + modelData[1]
                                    label: LanguageScope.tr(modelData[0])
                                    selected: dialog.settings && dialog.settings.theme === modelData[1]
                                    onPressed: model.chooseTheme(modelData[1])
                                    onActiveFocusChanged: if (activeFocus) scroller.reveal(this)
                                }
                            }
                        }
                        Gap { height: 14 }

                        SectionLabel { text: LanguageScope.tr("home_layout") }
                        Flow {
                            width: parent.width
                            spacing: 8
                            Repeater {
                                model: [["hero_spotlight", "hero"], ["modern_bento", "bento"],
                                        ["cinematic_strip", "strip"], ["floating_minimal", "minimal"]]
                                delegate: OptionPill {
                                    required property var modelData
                                    objectName: "layout_" + modelData[1]
                                    label: LanguageScope.tr(modelData[0])
                                    selected: dialog.settings && dialog.settings.layout === modelData[1]
                                    onPressed: model.chooseLayout(modelData[1])
                                    onActiveFocusChanged: if (activeFocus) scroller.reveal(this)
                                }
                            }
                        }
                        Gap { height: 14 }

                        SectionLabel { text: LanguageScope.tr("player_settings") }
                        OptionPill {
                            objectName: "engine_libmpv"
                            label: "libmpv"
                            selected: true
                            onPressed: model.chooseEngine()
                        }
                        Gap { height: 8 }
                        AppText {
                            width: parent.width
                            text: LanguageScope.tr("player_engine_hint")
                            font.pixelSize: 12
                            lineHeight: 1.3
                            color: "#FFB8C0CC"
                        }
                        Gap { height: 10 }

                        OptionRow {
                            objectName: "autoFallback"
                            width: parent.width
                            label: LanguageScope.tr("auto_fallback")
                            trailing: ToggleIndicator { value: dialog.settings ? dialog.settings.autoFallback : false }
                            onPressed: model.toggleAutoFallback()
                            onFocusedChanged: if (focused) scroller.reveal(this)
                        }
                        OptionRow {
                            objectName: "hardwareAcceleration"
                            width: parent.width
                            label: LanguageScope.tr("hardware_acceleration")
                            trailing: ToggleIndicator { value: dialog.settings ? dialog.settings.hardwareAcceleration : false }
                            onPressed: model.toggleHardwareAcceleration()
                            onFocusedChanged: if (focused) scroller.reveal(this)
                        }
                        OptionRow {
                            objectName: "bufferDuration"
                            width: parent.width
                            label: LanguageScope.tr("buffer_duration")
                            trailing: ValueTag { text: model.bufferText }
                            onPressed: model.cycleBufferDuration()
                            onFocusedChanged: if (focused) scroller.reveal(this)
                        }
                        Gap { height: 12 }
                        OptionRow {
                            objectName: "startup"
                            width: parent.width
                            label: LanguageScope.tr("startup")
                            trailing: ToggleIndicator { value: dialog.settings ? dialog.settings.startup : false }
                            onPressed: model.toggleStartup()
                            onFocusedChanged: if (focused) scroller.reveal(this)
                        }
                        OptionRow {
                            objectName: "sortCategories"
                            width: parent.width
                            label: LanguageScope.tr("sort_categories")
                            trailing: ValueTag { text: LanguageScope.tr(model.categorySortKey) }
                            onPressed: model.cycleSort("sortCat")
                            onFocusedChanged: if (focused) scroller.reveal(this)
                        }
                        OptionRow {
                            objectName: "sortContent"
                            width: parent.width
                            label: LanguageScope.tr("sort_content")
                            trailing: ValueTag { text: LanguageScope.tr(model.listSortKey) }
                            onPressed: model.cycleSort("sortList")
                            onFocusedChanged: if (focused) scroller.reveal(this)
                        }
                        OptionRow {
                            objectName: "searchCategory"
                            width: parent.width
                            label: LanguageScope.tr("search_category")
                            trailing: ToggleIndicator { value: dialog.settings ? dialog.settings.searchCat : false }
                            onPressed: model.toggleSearchInCategory()
                            onFocusedChanged: if (focused) scroller.reveal(this)
                        }
                        OptionRow {
                            objectName: "lockMac"
                            width: parent.width
                            label: LanguageScope.tr("lock_mac")
                            trailing: ToggleIndicator { value: dialog.settings ? dialog.settings.lockMac : false }
                            onPressed: model.toggleLockMac()
                            onFocusedChanged: if (focused) scroller.reveal(this)
                        }
                        OptionRow {
                            objectName: "codec"
                            width: parent.width
                            label: LanguageScope.tr("codec")
                            trailing: ValueTag { text: LanguageScope.tr(model.codecKey) }
                            onPressed: model.toggleCodec()
                            onFocusedChanged: if (focused) scroller.reveal(this)
                        }
                    }
                }

                Column {
                    width: (bodyRow.width - bodyRow.spacing) * 0.25
                    spacing: 10
                    TvButton {
                        objectName: "changePin"
                        label: LanguageScope.tr("change_pin")
                        onPressed: model.changePin(dialog)
                    }
                    AppText {
                        width: parent.width
                        text: LanguageScope.tr("default_pin")
                        color: "#FFB8C0CC"
                        font.pixelSize: 13
                    }
                }
            }

            Item { width: 1; height: 6 }
            TvButton {
                id: closeButton
                objectName: "closeSettings"
                anchors.horizontalCenter: parent.horizontalCenter
                label: LanguageScope.tr("close")
                onPressed: DialogHost.closeTop()
            }
        }
    }
}
