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
        id: settingsModel
        controller: dialog.controller
    }
    readonly property AppSettings settings: settingsModel.settings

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

            BrandWordmark {
                id: wordmark
                objectName: "settingsWordmark"
                anchors.horizontalCenter: parent.horizontalCenter
                size: 36
            }
            AppText {
                id: title
                anchors.horizontalCenter: parent.horizontalCenter
                text: LanguageScope.texts.tr("settings")
                font.pixelSize: 20
                font.weight: Font.Black
                wrapMode: Text.NoWrap
            }
            AppText {
                id: version
                anchors.horizontalCenter: parent.horizontalCenter
                text: "v1.0.1"
                color: FixedColours.secondaryText
                font.pixelSize: 13
                wrapMode: Text.NoWrap
            }

            Row {
                id: bodyRow
                width: parent.width
                height: parent.height - wordmark.height - title.height - version.height - closeButton.height - 4 * layout.spacing - 12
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

                        SectionLabel { width: parent.width; text: LanguageScope.texts.tr("appearance") }
                        Flow {
                            width: parent.width
                            spacing: 8
                            OptionPill {
                                objectName: "theme_navy"
                                label: LanguageScope.texts.tr("royal_navy")
                                selected: dialog.settings !== null && dialog.settings.theme === "navy"
                                onPressed: settingsModel.chooseTheme("navy")
                                onActiveFocusChanged: if (activeFocus) scroller.reveal(this)
                            }
                            OptionPill {
                                objectName: "theme_charcoal"
                                label: LanguageScope.texts.tr("swift_charcoal")
                                selected: dialog.settings !== null && dialog.settings.theme === "charcoal"
                                onPressed: settingsModel.chooseTheme("charcoal")
                                onActiveFocusChanged: if (activeFocus) scroller.reveal(this)
                            }
                            OptionPill {
                                objectName: "theme_sapphire"
                                label: LanguageScope.texts.tr("midnight_sapphire")
                                selected: dialog.settings !== null && dialog.settings.theme === "sapphire"
                                onPressed: settingsModel.chooseTheme("sapphire")
                                onActiveFocusChanged: if (activeFocus) scroller.reveal(this)
                            }
                            OptionPill {
                                objectName: "theme_emerald"
                                label: LanguageScope.texts.tr("deep_obsidian")
                                selected: dialog.settings !== null && dialog.settings.theme === "emerald"
                                onPressed: settingsModel.chooseTheme("emerald")
                                onActiveFocusChanged: if (activeFocus) scroller.reveal(this)
                            }
                        }
                        Gap { height: 14 }

                        SectionLabel { width: parent.width; text: LanguageScope.texts.tr("home_layout") }
                        Flow {
                            width: parent.width
                            spacing: 8
                            OptionPill {
                                objectName: "layout_hero"
                                label: LanguageScope.texts.tr("hero_spotlight")
                                selected: dialog.settings !== null && dialog.settings.layout === "hero"
                                onPressed: settingsModel.chooseLayout("hero")
                                onActiveFocusChanged: if (activeFocus) scroller.reveal(this)
                            }
                            OptionPill {
                                objectName: "layout_bento"
                                label: LanguageScope.texts.tr("modern_bento")
                                selected: dialog.settings !== null && dialog.settings.layout === "bento"
                                onPressed: settingsModel.chooseLayout("bento")
                                onActiveFocusChanged: if (activeFocus) scroller.reveal(this)
                            }
                            OptionPill {
                                objectName: "layout_strip"
                                label: LanguageScope.texts.tr("cinematic_strip")
                                selected: dialog.settings !== null && dialog.settings.layout === "strip"
                                onPressed: settingsModel.chooseLayout("strip")
                                onActiveFocusChanged: if (activeFocus) scroller.reveal(this)
                            }
                            OptionPill {
                                objectName: "layout_minimal"
                                label: LanguageScope.texts.tr("floating_minimal")
                                selected: dialog.settings !== null && dialog.settings.layout === "minimal"
                                onPressed: settingsModel.chooseLayout("minimal")
                                onActiveFocusChanged: if (activeFocus) scroller.reveal(this)
                            }
                        }
                        Gap { height: 14 }

                        SectionLabel { width: parent.width; text: LanguageScope.texts.tr("player_settings") }
                        OptionPill {
                            objectName: "engine_libmpv"
                            anchors.left: parent.left
                            label: "libmpv"
                            selected: true
                            onPressed: settingsModel.chooseEngine()
                        }
                        Gap { height: 8 }
                        AppText {
                            width: parent.width
                            text: LanguageScope.texts.tr("player_engine_hint")
                            font.pixelSize: 12
                            lineHeight: 1.3
                            color: FixedColours.secondaryText
                        }
                        Gap { height: 10 }

                        OptionRow {
                            objectName: "autoFallback"
                            width: parent.width
                            label: LanguageScope.texts.tr("auto_fallback")
                            isSwitch: true
                            switchOn: dialog.settings ? dialog.settings.autoFallback : false
                            onPressed: settingsModel.toggleAutoFallback()
                            onFocusedChanged: if (focused) scroller.reveal(this)
                        }
                        OptionRow {
                            objectName: "hardwareAcceleration"
                            width: parent.width
                            label: LanguageScope.texts.tr("hardware_acceleration")
                            isSwitch: true
                            switchOn: dialog.settings ? dialog.settings.hardwareAcceleration : false
                            onPressed: settingsModel.toggleHardwareAcceleration()
                            onFocusedChanged: if (focused) scroller.reveal(this)
                        }
                        OptionRow {
                            objectName: "bufferDuration"
                            width: parent.width
                            label: LanguageScope.texts.tr("buffer_duration")
                            valueText: settingsModel.bufferText
                            onPressed: settingsModel.cycleBufferDuration()
                            onFocusedChanged: if (focused) scroller.reveal(this)
                        }
                        Gap { height: 12 }
                        OptionRow {
                            objectName: "startup"
                            width: parent.width
                            label: LanguageScope.texts.tr("startup")
                            isSwitch: true
                            switchOn: dialog.settings ? dialog.settings.startup : false
                            onPressed: settingsModel.toggleStartup()
                            onFocusedChanged: if (focused) scroller.reveal(this)
                        }
                        OptionRow {
                            objectName: "sortCategories"
                            width: parent.width
                            label: LanguageScope.texts.tr("sort_categories")
                            valueText: LanguageScope.texts.tr(settingsModel.categorySortKey)
                            onPressed: settingsModel.cycleSort("sortCat")
                            onFocusedChanged: if (focused) scroller.reveal(this)
                        }
                        OptionRow {
                            objectName: "sortContent"
                            width: parent.width
                            label: LanguageScope.texts.tr("sort_content")
                            valueText: LanguageScope.texts.tr(settingsModel.listSortKey)
                            onPressed: settingsModel.cycleSort("sortList")
                            onFocusedChanged: if (focused) scroller.reveal(this)
                        }
                        OptionRow {
                            objectName: "searchCategory"
                            width: parent.width
                            label: LanguageScope.texts.tr("search_category")
                            isSwitch: true
                            switchOn: dialog.settings ? dialog.settings.searchCat : false
                            onPressed: settingsModel.toggleSearchInCategory()
                            onFocusedChanged: if (focused) scroller.reveal(this)
                        }
                        OptionRow {
                            objectName: "lockMac"
                            width: parent.width
                            label: LanguageScope.texts.tr("lock_mac")
                            isSwitch: true
                            switchOn: dialog.settings ? dialog.settings.lockMac : false
                            onPressed: settingsModel.toggleLockMac()
                            onFocusedChanged: if (focused) scroller.reveal(this)
                        }
                        OptionRow {
                            objectName: "codec"
                            width: parent.width
                            label: LanguageScope.texts.tr("codec")
                            valueText: LanguageScope.texts.tr(settingsModel.codecKey)
                            onPressed: settingsModel.toggleCodec()
                            onFocusedChanged: if (focused) scroller.reveal(this)
                        }
                    }
                }

                Column {
                    width: (bodyRow.width - bodyRow.spacing) * 0.25
                    spacing: 10
                    TvButton {
                        objectName: "changePin"
                        anchors.left: parent.left
                        // Inside its column in a narrow window.
                        width: Math.min(implicitWidth, parent.width)
                        label: LanguageScope.texts.tr("change_pin")
                        onPressed: settingsModel.changePin(dialog)
                    }
                    // Names the PIN the pad of the button above expects.
                    AppText {
                        objectName: "pinNote"
                        width: parent.width
                        text: LanguageScope.texts.tr("default_pin", { "pin": settingsModel.accountPin })
                        color: FixedColours.secondaryText
                        font.pixelSize: 13
                    }
                }
            }

            Item { width: 1; height: 6 }
            TvButton {
                id: closeButton
                objectName: "closeSettings"
                anchors.horizontalCenter: parent.horizontalCenter
                label: LanguageScope.texts.tr("close")
                onPressed: DialogHost.closeTop()
            }
        }
    }
}
