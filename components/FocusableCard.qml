import QtQuick
import Tarvelion

// The one focusable, pressable building block under every actionable element.
// Content goes inside as children and reads `focused`. Keys go through the
// card's C++ state machine; the pointer taps and long-presses directly.
FocusScope {
    id: card

    property bool autofocus: false
    // A disabled card cannot take focus, but a click still taps it.
    property bool cardEnabled: true
    property real radius: 0
    property bool grow: false
    property bool border: false
    property bool hasTap: true
    property bool hasLongPress: false

    readonly property bool focused: activeFocus
    readonly property bool ringShown: border && focused
    // The ring grows in and out with the focus, and the content is inset by
    // its width while it shows.
    property real ringWidth: ringShown ? 2 : 0
    Behavior on ringWidth {
        NumberAnimation { duration: 80; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
    }
    readonly property real inset: ringWidth
    default property alias content: body.data
    readonly property Item contentItem: body.children.length > 0 ? body.children[0] : null

    signal tapped()
    signal longPressed()
    signal focusGained()

    // The activate action (also reached through Space at the root).
    function activate() {
        if (card.hasTap)
            card.tapped()
    }

    implicitWidth: (contentItem ? contentItem.implicitWidth : 0) + 2 * inset
    implicitHeight: (contentItem ? contentItem.implicitHeight : 0) + 2 * inset
    activeFocusOnTab: cardEnabled

    transformOrigin: Item.Center
    scale: grow && focused ? 1.02 : 1.0
    Behavior on scale {
        NumberAnimation { duration: 80; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
    }

    FocusableCardController {
        id: keys
        longPressEnabled: card.hasLongPress
        keysEnabled: card.cardEnabled
        onTapped: card.activate()
        onLongPressed: card.longPressed()
    }

    Keys.onPressed: (event) => { event.accepted = keys.keyPressed(event.key, event.modifiers, event.isAutoRepeat) }
    Keys.onReleased: (event) => { event.accepted = keys.keyReleased(event.key, event.isAutoRepeat) }

    onActiveFocusChanged: {
        if (activeFocus && !cardEnabled) {
            // A disabled card never holds the focus, even when asked in code.
            card.focus = false
            return
        }
        if (activeFocus)
            card.focusGained()
        else
            keys.focusLost()
    }
    onCardEnabledChanged: if (!cardEnabled && activeFocus) focus = false
    // Only when first shown, and only when nothing around it has the focus yet.
    Component.onCompleted: if (autofocus && cardEnabled) keys.autofocus(card)

    MouseArea {
        anchors.fill: parent
        cursorShape: (card.hasTap || card.hasLongPress) ? Qt.PointingHandCursor : Qt.ArrowCursor
        pressAndHoldInterval: 520
        onClicked: card.activate()
        onPressAndHold: (mouse) => {
            if (card.hasLongPress)
                card.longPressed()
            else
                mouse.accepted = false
        }
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.margins: card.inset
    }

    Rectangle {
        objectName: "focusRing"
        anchors.fill: parent
        color: "transparent"
        radius: card.radius
        border.width: card.ringWidth
        border.color: FixedColours.amber
        visible: card.ringWidth > 0
    }
}
