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
        text: info.title
        font.weight: Font.ExtraBold
        bottomPadding: 8
    }
    Repeater {
        model: info.rows
        delegate: Column {
            id: entry
            required property var modelData
            bottomPadding: 8
            AppText {
                text: entry.modelData.label
                color: ThemeScope.accent
                font.pixelSize: 13
            }
            AppText {
                text: entry.modelData.value
                font.pixelSize: 16
                font.weight: Font.Bold
            }
        }
    }
}
