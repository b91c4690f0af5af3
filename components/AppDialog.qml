import QtQuick
import QtQuick.Controls
import Tarvelion

// The modal frame every dialog opens in (see DialogHost): a #CC05080E
// barrier, a 200 ms fade, closed by Escape or a click on the barrier with no
// value, or by `finish` with one.
Popup {
    id: dialog

    required property Component content
    property string label: ""
    property var contentProperties: ({})
    property bool hasValue: false
    property var value

    function finish(v) {
        dialog.hasValue = true
        dialog.value = v
        dialog.close()
    }
    function dismiss() {
        dialog.close()
    }

    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    background: null

    Overlay.modal: Rectangle {
        color: "#CC05080E"
    }
    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 }
    }

    contentItem: FocusScope {
        id: scope
        Accessible.name: dialog.label
        implicitWidth: loader.implicitWidth
        implicitHeight: loader.implicitHeight
        // Dialogs sit outside the page tree, so they mirror on their own.
        LayoutMirroring.enabled: LanguageScope.rtl
        LayoutMirroring.childrenInherit: true

        Loader {
            id: loader
            anchors.fill: parent
            focus: true
            sourceComponent: dialog.content
            onLoaded: {
                const props = dialog.contentProperties
                for (const key in props)
                    if (key in item)
                        item[key] = props[key]
            }
        }

        // Arrow keys that no control used move the focus among the dialog's own controls.
        Keys.onPressed: (event) => {
            if (SpatialNavigator.moveFocus(scope.Window.activeFocusItem, event.key, scope))
                event.accepted = true
        }
    }

    onClosed: DialogHost.popupClosed(dialog, dialog.hasValue, dialog.value)
}
