import QtQuick

// The popup background: dims the whole form, takes its taps, and holds a panel for
// the message, spinner and buttons on top of it.
Item {
    id: root

    required property QtObject control

    objectName: control.objectName
    x: control.x
    y: control.y
    width: 480
    height: 800
    visible: control.shown

    Accessible.role: Accessible.Dialog
    Accessible.name: objectName

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.55
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
    }

    Image {
        x: 30
        y: 250
        width: 420
        height: 280
        source: "qrc:/art/popup_panel.svg"
        sourceSize: Qt.size(width, height)
    }
}
