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
            forceActiveFocus()
        } else if (wasUp) {
            wasUp = false
            // After the core has finished this change: the form's button comes back with it.
            const before = focusBefore
            focusBefore = null
            Qt.callLater(() => {
                const item = before && before.activeFocusOnTab ? before : focusAfter
                if (item && item.visible && item.enabled)
                    item.forceActiveFocus()
            })
        }
    }
    Keys.onEscapePressed: if (cancel) cancel.tap()
}
