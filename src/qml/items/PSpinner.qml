import QtQuick
import Pelumo.Core as Core

// A busy spinner that loops while its control is shown, with its small text field.
Item {
    id: root

    required property Core.Control control
    property Core.Control textControl
    // Under the topmost layer: off the Tab chain and off the accessibility bus.
    property bool covered: false
    property bool popup: true

    objectName: control.objectName
    x: control.x
    y: control.y
    width: 80
    height: 80
    visible: control.shown

    Accessible.ignored: covered
    Accessible.role: Accessible.Animation
    Accessible.name: objectName
    Accessible.description: textControl ? textControl.text : ""

    Image {
        id: wheel
        anchors.fill: parent
        source: "qrc:/art/spinner.svg"
        sourceSize.width: width
        sourceSize.height: height
        RotationAnimation on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: root.visible
        }
    }

    // The field holds the bare percentage; the sign is drawn beside it.
    Row {
        anchors.centerIn: parent
        Text {
            objectName: root.textControl ? root.textControl.objectName : ""
            visible: root.textControl ? root.textControl.shown : false
            text: root.textControl ? root.textControl.text : ""
            color: "white"
            font.family: "Arial"
            font.pixelSize: 16
            Accessible.ignored: root.covered
            Accessible.role: Accessible.StaticText
            Accessible.name: objectName
            Accessible.description: text
        }
        Text {
            objectName: root.textControl ? root.textControl.objectName + "_sign" : ""
            visible: root.textControl ? root.textControl.shown && root.textControl.text !== "" : false
            text: "%"
            color: "white"
            font.family: "Arial"
            font.pixelSize: 16
            Accessible.ignored: true
        }
    }
}
