import QtQuick
import Tarvelion

// The programme on air in the guide panel: its time range, title,
// description and how far it has run, as of when the panel was built.
Column {
    id: card
    required property string timeRange
    required property string title
    required property string description
    // 0 to 1.
    required property real progress

    spacing: 6

    AppText {
        horizontalAlignment: Text.AlignLeft
        objectName: "nowTimeRange"
        width: card.width
        text: card.timeRange
        font.pixelSize: 13
        font.weight: Font.Bold
        color: FixedColours.amber
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
    }
    AppText {
        horizontalAlignment: Text.AlignLeft
        objectName: "nowTitle"
        width: card.width
        text: card.title.length > 0 ? card.title : LanguageScope.texts.tr("no_program_info")
        font.pixelSize: 18
        font.weight: Font.ExtraBold
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    AppText {
        horizontalAlignment: Text.AlignLeft
        objectName: "nowDescription"
        visible: card.description.length > 0
        width: card.width
        text: card.description
        font.pixelSize: 14
        // 1.3 times the font size, as a fixed line pitch.
        lineHeightMode: Text.FixedHeight
        lineHeight: font.pixelSize * 1.3
        color: FixedColours.secondaryText
        maximumLineCount: 4
        elide: Text.ElideRight
    }
    ProgressStrip {
        objectName: "nowProgress"
        width: card.width
        value: card.progress
        trackColor: FixedColours.panel
    }
}
