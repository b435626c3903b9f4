import QtQuick

Item {
    id: root

    required property QtObject screen

    objectName: "MainScreen"

    Rectangle {
        anchors.fill: parent
        color: "#101820"
    }
}
