pragma ComponentBehavior: Bound
import QtQuick
import Tarvelion

// A titled list of label-value pairs. rows: [{label: "...", value: "..."}].
Column {
    id: info
    property string title: ""
    property var rows: []
    spacing: 0

    AppText {
        width: info.width
        text: info.title
        font.weight: Font.ExtraBold
        bottomPadding: 8
    }
    Repeater {
        model: info.rows
        delegate: Column {
            id: entry
            required property var modelData
            width: info.width
            bottomPadding: 8
            AppText {
                width: entry.width
                text: entry.modelData.label
                color: ThemeScope.accent
                font.pixelSize: 13
            }
            // A value as long as a playlist name wraps once, then ends in
            // an ellipsis inside the section's width.
            AppText {
                width: entry.width
                maximumLineCount: 2
                elide: Text.ElideRight
                text: entry.modelData.value
                font.pixelSize: 16
                font.weight: Font.Bold
            }
        }
    }
}
