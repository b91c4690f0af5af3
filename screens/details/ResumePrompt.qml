pragma ComponentBehavior: Bound
import QtQuick
import Tarvelion

// "Resume playback": resume from the saved position (focused, highlighted)
// or start over. Closes with the ResumeChoice; Escape or a click outside
// closes it without one.
FocusScope {
    id: prompt
    objectName: "resumePrompt"
    // The saved position as the prompt shows it ("1:02:05").
    property string timeText: ""

    readonly property real panelWidth: Math.min(520, (Window.width > 0 ? Window.width : 520) - 48)
    implicitWidth: panel.width
    implicitHeight: panel.height

    DialogPanel {
        id: panel
        width: prompt.panelWidth
        height: body.implicitHeight + 2 * 24
        radius: 22
        borderWidth: 1

        Column {
            id: body
            x: 24
            y: 24
            width: panel.width - 48
            spacing: 0

            AppText {
                objectName: "resumeTitle"
                width: parent.width
                text: LanguageScope.texts.tr("resume_playback")
                font.pixelSize: 22
                font.weight: Font.ExtraBold
            }
            Item { width: 1; height: 16 }
            IconMenuRow {
                objectName: "resumeFrom"
                width: parent.width
                autofocus: true
                selected: true
                icon: "\u25B6"
                label: LanguageScope.texts.tr("resume_from", { time: prompt.timeText })
                onTapped: DialogHost.closeTopWith(Enums.ResumeChoice.resume)
            }
            Item { width: 1; height: 10 }
            IconMenuRow {
                objectName: "startOver"
                width: parent.width
                icon: "\u21BB"
                label: LanguageScope.texts.tr("start_over")
                onTapped: DialogHost.closeTopWith(Enums.ResumeChoice.startOver)
            }
        }
    }
}
