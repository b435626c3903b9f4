import QtQuick
import Pelumo.Core as Core

// A popup button: its label takes the shared button text format. It has no
// highlight pair, so the pointer over it changes nothing.
PButton {
    id: root

    property Core.AppState appState
    // An OK button takes the keyboard focus when its popup comes up, so Enter closes it,
    // and hands it back to where it was when the popup goes, so typing goes on there.
    property bool ok: false
    property bool wasUp: false
    property Item focusBefore: null
    // A field the core gave the focus to as the popup came up (the e-mail field after a
    // refused log-in): the keyboard goes there once the popup closes.
    property Item focusGiven: null
    // Where the keyboard goes when nothing on the form had it as the popup came up (the
    // pressed button may have left the Tab chain while the form was busy).
    property Item focusAfter: null

    // Escape on it taps this control (the popup's cancel); an OK button is its own.
    property Core.Control cancel: ok ? control : null

    popup: true
    highlightPair: false
    width: 200
    height: 64
    label.font.family: appState ? appState.loginBtnOKFormat.family : "Arial"
    label.font.pixelSize: appState ? appState.loginBtnOKFormat.pointSize : 20
    label.font.bold: false
    label.color: appState ? appState.loginBtnOKFormat.color : "white"
    label.renderType: appState && appState.loginBtnOKFormat.smooth ? Text.QtRendering : Text.NativeRendering

    onVisibleChanged: {
        if (!ok)
            return
        if (visible) {
            wasUp = true
            focusBefore = Window.activeFocusItem
            focusGiven = null
            forceActiveFocus()
            afterRise.start()
        } else if (wasUp) {
            wasUp = false
            // After the core has finished this change: the form's button comes back with it.
            const before = focusBefore
            const given = focusGiven
            focusBefore = null
            focusGiven = null
            Qt.callLater(() => {
                const item = given ? given : before && before.activeFocusOnTab ? before : focusAfter
                if (item && item.visible && item.enabled)
                    item.forceActiveFocus()
            })
        }
    }
    Keys.onEscapePressed: if (cancel) cancel.tap()

    // Once the core has finished the step that brought the popup up: a focus it gave
    // meanwhile is kept for after the popup, and the OK takes Enter now.
    Timer {
        id: afterRise
        interval: 0
        onTriggered: {
            const now = root.Window.activeFocusItem
            if (now && now !== root && now !== root.focusBefore)
                root.focusGiven = now
            if (root.visible)
                root.forceActiveFocus()
        }
    }
}
