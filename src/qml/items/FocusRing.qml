import QtQuick

// The ring around a button that has the keyboard focus.
Rectangle {
    anchors.fill: parent
    anchors.margins: -5
    radius: 10
    color: "transparent"
    border.color: "#ffb061"
    border.width: 3
    visible: parent.activeFocus
}
