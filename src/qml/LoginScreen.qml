import QtQuick

Item {
    id: root

    required property QtObject screen

    objectName: "LoginScreen"

    Rectangle {
        anchors.fill: parent
        color: "#173e6b"
    }

    PButton {
        control: root.screen.btn_loginBack
        width: 140
        height: 56
    }
}
