import QtQuick
// (Qt's own type information of this module is incomplete: its import warns.)
import Qt5Compat.GraphicalEffects // qmllint disable import
import Tarvelion

// A playlist's round badge: its initials (or a spinner while it is being
// switched to) on an amber disc, a lock when it is protected and a
// "connected" mark when it is the current one.
Item {
    id: avatar
    required property string initials
    property bool locked: false
    property bool focused: false
    property bool active: false
    property bool loading: false
    readonly property bool shaders: GraphicsInfo.api !== GraphicsInfo.Software
                                    && GraphicsInfo.api !== GraphicsInfo.Unknown
    readonly property bool lit: focused || active || loading

    implicitWidth: 72
    implicitHeight: 72

    RectangularGlow {
        visible: avatar.shaders
        anchors.fill: disc
        glowRadius: avatar.focused || avatar.loading ? 5 : 3
        spread: 0
        cornerRadius: disc.radius + glowRadius
        color: FixedColours.withOpacity(FixedColours.amber, avatar.lit ? 0.45 : 0.18)
    }
    Rectangle {
        id: disc
        anchors.centerIn: parent
        width: 64
        height: 64
        radius: 32
        color: FixedColours.amber
        Rectangle {
            anchors.fill: parent
            anchors.margins: 2
            radius: width / 2
            color: FixedColours.avatarCore
            LoadingSpinner {
                objectName: "avatarSpinner"
                anchors.centerIn: parent
                visible: avatar.loading
                size: 20
                stroke: 2.3
            }
            Text {
                objectName: "initials"
                anchors.centerIn: parent
                visible: !avatar.loading
                textFormat: Text.PlainText
                text: avatar.initials
                color: FixedColours.amber
                font.pixelSize: 17
                font.weight: Font.Black
                font.letterSpacing: 0.3
            }
        }
    }

    Item {
        objectName: "lockMark"
        visible: avatar.locked && !avatar.loading
        x: 2
        y: parent.height - height - 2
        width: 13
        height: 13
        LockGlyph { x: 1; y: 1; size: 13; color: FixedColours.black }
        LockGlyph { size: 13 }
    }

    Rectangle {
        objectName: "connectedMark"
        visible: avatar.active && !avatar.loading
        anchors.top: parent.top
        anchors.right: parent.right
        width: badgeRow.implicitWidth + 5 + 6
        height: badgeRow.implicitHeight + 4
        radius: height / 2
        color: FixedColours.connectedFill
        border.width: 1
        border.color: FixedColours.withOpacity(FixedColours.emerald, 0.9)
        Row {
            id: badgeRow
            x: 5
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: "\u2713"
                color: FixedColours.emerald
                font.pixelSize: 11
                font.weight: Font.Black
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: LanguageScope.texts.tr("connected")
                color: FixedColours.connectedText
                font.pixelSize: 9
                font.weight: Font.Black
                lineHeight: 1.1
            }
        }
    }
}
