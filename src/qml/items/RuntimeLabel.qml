import QtQuick
import Pelumo.Core as Core

// A label made at run time: shown while its control exists.
Text {
    id: root

    property Core.Control control
    // Under the topmost layer: off the Tab chain and off the accessibility bus.
    property bool covered: false

    objectName: control ? control.objectName : ""
    x: control ? control.x : 0
    y: control ? control.y : 0
    width: 400
    height: 30
    verticalAlignment: Text.AlignVCenter
    visible: control !== null && control.shown
    text: control ? control.text : ""
    color: "white"
    font.family: "Calibri"
    font.pixelSize: 20
    horizontalAlignment: Text.AlignHCenter
    elide: Text.ElideMiddle

    Accessible.ignored: covered
    Accessible.role: Accessible.StaticText
    Accessible.name: objectName
    Accessible.description: text
}
