pragma ComponentBehavior: Bound
import QtQuick
import Tarvelion

// The side rail: round icon buttons, home, search, favourites and the
// parental lock above a flexible gap, settings, logs, information and power
// below it. Scrolls when the page is too low for all of them.
Flickable {
    id: rail
    required property BrowseScreenModel browse
    contentWidth: width
    contentHeight: Math.max(height, upper.height + lower.height + 16)
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    component RailButton: FocusableCard {
        id: button
        required property string glyph
        required property string action
        required property BrowseScreenModel browse
        width: 42
        height: 40
        radius: 999
        Rectangle {
            width: 32
            height: 32
            radius: 16
            anchors.centerIn: parent
            color: FixedColours.withOpacity(FixedColours.white, button.focused ? 0.12 : 0.06)
            border.width: button.focused ? 1.5 : 0
            border.color: FixedColours.amber
            LockGlyph {
                anchors.centerIn: parent
                visible: button.action === "lock"
                size: 17
                color: button.focused ? FixedColours.amber : FixedColours.bodyText
            }
            AppText {
                anchors.centerIn: parent
                visible: button.action !== "lock"
                text: button.glyph
                wrapMode: Text.NoWrap
                color: button.focused ? FixedColours.amber : FixedColours.bodyText
                font.pixelSize: 17
            }
        }
        onTapped: {
            switch (button.action) {
            case "home": button.browse.goHome(); break
            case "search": button.browse.openSearch(); break
            case "star": button.browse.showFavouritesToast(); break
            case "lock": button.browse.openParental(); break
            case "settings": button.browse.openSettings(); break
            case "logs": button.browse.openLogs(); break
            case "info": button.browse.openAccount(); break
            case "power": button.browse.exitApp(); break
            }
        }
    }

    Column {
        id: upper
        y: 4
        spacing: 0
        RailButton { objectName: "railHome"; glyph: "\u2302"; action: "home"; browse: rail.browse }
        RailButton { objectName: "railSearch"; glyph: "\u2315"; action: "search"; browse: rail.browse }
        RailButton { objectName: "railFavourites"; glyph: "\u2605"; action: "star"; browse: rail.browse }
        RailButton { objectName: "railLock"; glyph: ""; action: "lock"; browse: rail.browse }
    }
    Column {
        id: lower
        y: rail.contentHeight - height - 4
        spacing: 0
        RailButton { objectName: "railSettings"; glyph: "\u2699"; action: "settings"; browse: rail.browse }
        RailButton { objectName: "railLogs"; glyph: "\u2630"; action: "logs"; browse: rail.browse }
        RailButton { objectName: "railInfo"; glyph: "\u24D8"; action: "info"; browse: rail.browse }
        RailButton { objectName: "railPower"; glyph: "\u23FB"; action: "power"; browse: rail.browse }
    }
}
