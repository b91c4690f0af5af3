import QtQuick
import Tarvelion

// One row of the live or radio list: logo (or flag, or icon), name, lock
// mark, the equaliser while it plays, and its badge. Focus moves the
// information pane to it; activation plays it; a long press locks it.
FocusableCard {
    id: row
    required property BrowseScreenModel browse
    required property int index
    required property var model
    required property string name
    required property string icon
    required property string countryCode
    property color accentFill: ThemeScope.focusAccent

    readonly property string itemId: model.id
    readonly property bool playingHere: browse.isRadio ? itemId === browse.onAirId : itemId === browse.previewId
    readonly property bool highlighted: focused || itemId === browse.selectedId

    objectName: "row_" + index
    height: 48
    radius: 0
    hasLongPress: !browse.isRadio
    onFocusGained: row.browse.focusItem(row.index)
    onTapped: row.browse.activateItem(row.index)
    onLongPressed: row.browse.longPressItem(row.index)

    Connections {
        target: row.playingHere && !row.browse.isRadio && row.browse.controller ? row.browse.controller.videoOutput : null
        function onFrameReady() { equalizer.advance() }
    }

    Rectangle {
        anchors.fill: parent
        color: row.highlighted ? row.accentFill : FixedColours.withOpacity(FixedColours.black, 0)

        RowLogo {
            id: logo
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            logoUrl: row.icon
            flagUrl: row.browse.isRadio ? row.browse.rowFlag(row.countryCode) : ""
            radio: row.browse.isRadio
        }
        AppText {
            anchors.left: logo.right
            anchors.leftMargin: 8
            anchors.right: marks.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: row.name
            color: row.highlighted ? FixedColours.black : FixedColours.white
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Row {
            id: marks
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            LockGlyph {
                objectName: "rowLock"
                anchors.verticalCenter: parent.verticalCenter
                visible: row.browse.isStreamMarked(row.itemId, row.browse.lockRevision)
                size: 16
                color: row.highlighted ? FixedColours.black : FixedColours.amber
            }
            EqualizerBars {
                id: equalizer
                objectName: "rowEqualizer"
                anchors.verticalCenter: parent.verticalCenter
                visible: row.playingHere
                playing: row.playingHere
                // A live channel plays in the preview beside the list: its
                // frames pace the bars (a radio station has no picture).
                paced: !row.browse.isRadio
                // Its own width: five bars of 6 px with 2 px on either side.
                height: 22
                count: 5
                color: row.highlighted ? FixedColours.black : row.accentFill
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                visible: badgeText.text !== ""
                width: badgeText.implicitWidth + 10
                height: badgeText.implicitHeight + 4
                radius: 4
                color: row.highlighted ? FixedColours.withOpacity(FixedColours.black, 0.18) : FixedColours.amber
                AppText {
                    id: badgeText
                    objectName: "rowBadge"
                    anchors.centerIn: parent
                    text: row.browse.rowBadge(row.index, row.itemId)
                    wrapMode: Text.NoWrap
                    color: row.highlighted ? FixedColours.black : FixedColours.onAmber
                    font.pixelSize: 11
                    font.weight: Font.Bold
                }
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
