import QtQuick
import Tarvelion

// One entry of the category column: its name, the lock mark when its lock
// key is set, and its item count. Focus selects an unlocked entry; activation
// opens it (asking for the PIN when locked); a long press locks or unlocks it.
FocusableCard {
    id: tile
    required property BrowseScreenModel browse
    required property int index
    required property string categoryId
    required property string name
    required property int count
    required property bool marked
    property color accentFill: ThemeScope.focusAccent
    property color badgeFill: ThemeScope.accentAlt

    readonly property bool current: categoryId === browse.categoryId
    readonly property bool highlighted: focused || current

    objectName: "category_" + categoryId
    height: 48
    radius: 0
    hasLongPress: !browse.isRadio
    autofocus: current && !browse.restoreFocus
    onFocusGained: tile.browse.focusCategory(tile.index)
    onTapped: tile.browse.openCategory(tile.index)
    onLongPressed: tile.browse.longPressCategory(tile.index)

    Rectangle {
        anchors.fill: parent
        color: tile.highlighted ? tile.accentFill : FixedColours.withOpacity(FixedColours.black, 0)

        AppText {
            id: label
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.right: lock.visible ? lock.left : badge.left
            anchors.rightMargin: lock.visible ? 6 : 8
            anchors.verticalCenter: parent.verticalCenter
            text: tile.name
            color: tile.highlighted ? FixedColours.black : FixedColours.bodyText
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 14
        }
        LockGlyph {
            id: lock
            objectName: "categoryLock"
            visible: tile.marked
            size: 14
            anchors.right: badge.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            color: tile.highlighted ? FixedColours.black : FixedColours.amber
        }
        Rectangle {
            id: badge
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: countText.implicitWidth + 10
            height: countText.implicitHeight + 4
            radius: 4
            color: tile.highlighted ? FixedColours.withOpacity(FixedColours.black, 0.16) : tile.badgeFill
            AppText {
                id: countText
                objectName: "categoryCount"
                anchors.centerIn: parent
                text: String(tile.count)
                wrapMode: Text.NoWrap
                color: tile.highlighted ? FixedColours.black : FixedColours.white
                font.pixelSize: 12
                font.weight: Font.Bold
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Qt.tint(FixedColours.panel, FixedColours.withOpacity(FixedColours.white, 0.08))
        }
    }
}
