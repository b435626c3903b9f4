import QtQuick
import Pelumo.Core as Core

// A label or message bound to its control.
Text {
    id: root

    required property Core.Control control
    // Under the topmost layer: off the Tab chain and off the accessibility bus.
    property bool covered: false
    property bool popup: false

    objectName: control.objectName
    x: control.x
    y: control.y
    visible: control.shown
    opacity: control.opacity
    text: control.text
    color: "white"
    font.family: "Calibri"
    font.pixelSize: 22
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap

    Accessible.ignored: covered
    Accessible.role: Accessible.StaticText
    Accessible.name: objectName
    Accessible.description: text
}
