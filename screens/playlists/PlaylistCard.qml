import QtQuick
import Tarvelion

// One playlist tile's face: the avatar, the title and a second line (the
// server host, or "loading_playlist" while it is being switched to), framed
// by how it stands: focused, current, or neither.
DialogPanel {
    id: card
    required property string title
    required property string subtitle
    required property string initials
    property bool locked: false
    property bool focused: false
    property bool active: false
    property bool loading: false

    radius: 16
    leftPadding: 8
    rightPadding: 8
    topPadding: 12
    bottomPadding: 8
    borderColor: focused ? FixedColours.amber
                         : active ? FixedColours.withOpacity(FixedColours.amber, 0.72) : FixedColours.faintRing
    borderWidth: focused ? 2 : active ? 1.6 : 1.2
    shadows: {
        if (!focused && !active)
            return []
        const glows = [{color: FixedColours.withOpacity(FixedColours.amber, active ? 0.28 : 0.18), blur: 12, x: 0, y: 0}]
        if (active)
            glows.push({color: FixedColours.withOpacity(FixedColours.emerald, 0.16), blur: 10, x: 0, y: 0})
        return glows
    }

    Column {
        width: parent.width
        spacing: 0
        PlaylistAvatar {
            anchors.horizontalCenter: parent.horizontalCenter
            initials: card.initials
            locked: card.locked
            focused: card.focused
            active: card.active
            loading: card.loading
        }
        Item { width: 1; height: 8 }
        Text {
            objectName: "playlistTitle"
            width: parent.width
            textFormat: Text.PlainText
            text: card.title
            color: FixedColours.bodyText
            font.pixelSize: 13
            font.weight: Font.Black
            lineHeight: 1.15
            horizontalAlignment: Text.AlignHCenter
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        Item { width: 1; height: 4 }
        Text {
            objectName: "playlistSubtitle"
            width: parent.width
            textFormat: Text.PlainText
            text: card.loading ? LanguageScope.texts.tr("loading_playlist")
                               : card.subtitle !== "" ? card.subtitle : " "
            color: card.loading ? FixedColours.amber : FixedColours.mutedText
            font.pixelSize: 11
            font.weight: Font.DemiBold
            lineHeight: 1.15
            horizontalAlignment: Text.AlignHCenter
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
}
