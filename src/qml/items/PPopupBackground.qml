import QtQuick
import Pelumo.Core as Core

// The popup background: dims the whole screen and holds a panel for the message,
// spinner and buttons on top of it. The dimmed area takes the taps only where it is
// there to block them (a form's popup and busy state); elsewhere they go through to
// the page.
Item {
    id: root

    required property Core.Control control
    property bool blocksTaps: false
    property rect panel: Qt.rect(10, 250, 460, 280)
    // Under the topmost layer: off the Tab chain and off the accessibility bus.
    property bool covered: false
    property bool popup: true

    objectName: control.objectName
    x: control.x
    y: control.y
    width: 480
    height: 800
    visible: control.shown

    Accessible.ignored: covered
    Accessible.role: Accessible.Dialog
    Accessible.name: objectName

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.55
    }

    MouseArea {
        anchors.fill: parent
        enabled: root.blocksTaps
        hoverEnabled: true
    }

    Image {
        objectName: root.objectName + "_panel"
        x: root.panel.x
        y: root.panel.y
        width: root.panel.width
        height: root.panel.height
        source: "qrc:/art/popup_panel.svg"
        sourceSize.width: width
        sourceSize.height: height

        // The box itself is solid: a tap on it never reaches a control hidden under it.
        MouseArea {
            anchors.fill: parent
        }
    }
}
