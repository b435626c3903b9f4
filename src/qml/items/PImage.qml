import QtQuick
import Pelumo.Core as Core

// A piece of art bound to its control (backdrops, bars, indicators, switch forms).
Image {
    id: root

    required property Core.Control control

    objectName: control.objectName
    x: control.x
    y: control.y
    visible: control.shown
    opacity: control.opacity
    sourceSize.width: width
    sourceSize.height: height

    Accessible.role: control.wired ? Accessible.Button : Accessible.Graphic
    Accessible.name: objectName
    Accessible.description: control.text
    Accessible.onPressAction: control.tap()

    MouseArea {
        anchors.fill: parent
        enabled: root.control.wired
        cursorShape: Qt.PointingHandCursor
        onClicked: root.control.tap()
    }
}
