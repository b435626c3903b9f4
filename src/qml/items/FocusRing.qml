import QtQuick
import Pelumo.Core as Core

// The ring around a button that has the keyboard focus, drawn only once the user works
// the window with the keyboard.
Rectangle {
    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -5
    radius: 10
    color: "transparent"
    border.color: "#ffb061"
    border.width: 3
    visible: parent.activeFocus && Core.KeyboardUse.active
}
