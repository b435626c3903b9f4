import QtQuick

Item {
    id: root

    required property QtObject screen
    property QtObject appState

    objectName: "MainScreen"

    Rectangle {
        anchors.fill: parent
        color: "#101820"
    }
}
