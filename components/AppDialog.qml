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
    // At the bottom centre, 28 px above the window's bottom edge, instead of
    // in the middle (DialogPlacement.bottomCentre).
    property bool atBottom: false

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
    y: parent ? Math.round(dialog.atBottom ? parent.height - height - 28 : (parent.height - height) / 2) : 0
    background: null

    Overlay.modal: Rectangle {
        color: FixedColours.dialogBarrier
    }
    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 }
    }

    // The content goes into the popup's own content item (not a replacement
    // of it: a replaced content item is built early, ids and all).
    FocusScope {
        id: scope
        focus: true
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
                    if (key in loader.item)
                        loader.item[key] = props[key]
            }
        }

        // Keys that no control used, as at the root: the arrows move the
        // focus among the dialog's own controls.
        Keys.onPressed: (event) => {
            event.accepted = AppKeys.handle(scope.Window.activeFocusItem, event.key, event.modifiers, scope)
        }
    }

    onClosed: DialogHost.popupClosed(dialog, dialog.hasValue, dialog.value)
}
