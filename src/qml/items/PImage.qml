import QtQuick
import Pelumo.Core as Core

// A piece of art bound to its control (backdrops, bars, indicators, switch forms).
Image {
    id: root

    required property Core.Control control
    // Under the topmost layer: off the Tab chain and off the accessibility bus.
    property bool covered: false

    objectName: control.objectName
    x: control.x
    y: control.y
    visible: control.shown
    opacity: control.opacity
    sourceSize.width: width
    sourceSize.height: height

    Accessible.ignored: covered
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
