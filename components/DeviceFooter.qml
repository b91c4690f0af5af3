import QtQuick
import Tarvelion

// The footer of full-screen pages: the device's MAC (with a date when given),
// the version and the one-line notice, each kept to one line.
Column {
    id: footer
    property string mac: ""
    // Optional; the upload screen passes the current date and time.
    property string date: ""
    readonly property real windowHeight: Window.height > 0 ? Window.height : 900
    readonly property real macSize: Sizing.clamp(0.022, windowHeight, 14, 18)
    readonly property real smallSize: Sizing.clamp(0.018, windowHeight, 12, 15)

    topPadding: 4
    bottomPadding: 2
    spacing: 4

    AppText {
        objectName: "macLine"
        width: footer.width
        // The MAC is isolated left-to-right: inside an Arabic line the bidi
        // algorithm would otherwise reorder its colon-separated pairs.
        readonly property string isolatedMac: "\u2066" + footer.mac + "\u2069"
        text: footer.date !== ""
              ? LanguageScope.texts.tr("your_mac_date", {mac: isolatedMac, date: footer.date})
              : LanguageScope.texts.tr("your_mac", {mac: isolatedMac})
        color: "#F2FFFFFF"
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        elide: Text.ElideRight
        font.family: "Consolas"
        font.pixelSize: footer.macSize
        font.weight: Font.DemiBold
        font.letterSpacing: 1.1
    }
    AppText {
        objectName: "versionLine"
        width: footer.width
        // The version is not translated.
        text: "v1.0.1"
        color: "#D9FFC107"
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        elide: Text.ElideRight
        font.pixelSize: footer.smallSize
        font.weight: Font.Bold
        lineHeight: 1.2
    }
    AppText {
        objectName: "noticeLine"
        width: footer.width
        text: LanguageScope.texts.tr("disclaimer")
        color: "#FF7DD3FC"
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        elide: Text.ElideRight
        font.pixelSize: footer.smallSize
        lineHeight: 1.3
    }
}
