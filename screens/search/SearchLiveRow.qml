import QtQuick
import Tarvelion

// One live channel of the search results: logo, name, lock mark and number.
FocusableCard {
    id: row

    property string itemName: ""
    property string itemNumber: ""
    property string iconUrl: ""
    property bool lockMarked: false

    height: 56
    radius: 10
    border: true

    Rectangle {
        anchors.fill: parent
        anchors.margins: row.inset
        radius: 10
        color: row.focused ? ThemeScope.focusAccent : FixedColours.withOpacity(FixedColours.panel, 0.72)

        Row {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 12
            spacing: 0

            Item {
                width: 40
                height: 40
                anchors.verticalCenter: parent.verticalCenter
                clip: true
                ArtImage {
                    objectName: "liveLogo"
                    anchors.fill: parent
                    url: row.iconUrl
                    role: ArtRole.Logo
                    verticalAlignment: Image.AlignVCenter
                    fallback: tvIcon
                }
                Component {
                    id: tvIcon
                    Item {
                        SearchGlyph { // qmllint disable unqualified
                            anchors.centerIn: parent
                            kind: "tv"
                            size: 22
                            color: row.focused ? FixedColours.black : FixedColours.amber // qmllint disable unqualified
                        }
                    }
                }
            }
            Item { width: 12; height: 1 }
            Text {
                objectName: "liveName"
                width: parent.width - 52 - (lock.visible ? 24 : 0) - (number.visible ? number.implicitWidth + 8 : 0)
                anchors.verticalCenter: parent.verticalCenter
                // From the logo's side whatever the name's own script, so
                // it never runs into the number.
                horizontalAlignment: Text.AlignLeft
                text: row.itemName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: row.focused ? FixedColours.black : FixedColours.white
                font.pixelSize: 15
                font.weight: Font.Bold
            }
            LockGlyph {
                id: lock
                objectName: "liveLock"
                visible: row.lockMarked
                size: 16
                anchors.verticalCenter: parent.verticalCenter
                color: row.focused ? FixedColours.black : FixedColours.amber
            }
            Item { visible: lock.visible || number.visible; width: 8; height: 1 }
            Text {
                id: number
                visible: row.itemNumber !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: row.itemNumber
                textFormat: Text.PlainText
                color: row.focused ? FixedColours.withOpacity(FixedColours.black, 0.54) : FixedColours.amberDark
                font.pixelSize: 13
                font.weight: Font.ExtraBold
            }
        }
    }
}
