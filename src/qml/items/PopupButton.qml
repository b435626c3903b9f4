import QtQuick
import Pelumo.Core as Core

// A popup button: its label takes the shared button text format. It has no
// highlight pair, so the pointer over it changes nothing.
PButton {
    id: root

    property Core.AppState appState
    // An OK button takes the keyboard focus when its popup comes up, so Enter closes it.
    property bool ok: false

    highlightPair: false
    width: 200
    height: 64
    label.font.family: appState ? appState.loginBtnOKFormat.family : "Arial"
    label.font.pixelSize: appState ? appState.loginBtnOKFormat.pointSize : 20
    label.font.bold: false
    label.color: appState ? appState.loginBtnOKFormat.color : "white"
    label.renderType: appState && appState.loginBtnOKFormat.smooth ? Text.QtRendering : Text.NativeRendering

    onVisibleChanged: if (ok && visible) forceActiveFocus()
    Keys.onEscapePressed: if (ok) control.tap()
}
