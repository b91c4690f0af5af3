import QtQuick
import Tarvelion

// "LIVE" / "RADIO" pill with a red dot (the label is not translated).
Rectangle {
    id: badge
    property string label: "LIVE"
    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 10
    radius: height / 2
    color: FixedColours.withOpacity(ThemeScope.background, 0.82)
    border.width: 1
    border.color: FixedColours.faintRing

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Rectangle {
            width: 8; height: 8; radius: 4
            color: FixedColours.alertRed
            anchors.verticalCenter: parent.verticalCenter
        }
        AppText {
            text: badge.label
            font.pixelSize: 12
            font.weight: Font.ExtraBold
            font.letterSpacing: 1.4
            wrapMode: Text.NoWrap
        }
    }
}
