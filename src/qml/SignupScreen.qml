import QtQuick

Item {
    id: root

    required property QtObject screen

    objectName: "SignupScreen"

    Rectangle {
        anchors.fill: parent
        color: "#173e6b"
    }

    PButton {
        control: root.screen.btn_SignupBack
        width: 140
        height: 56
    }
}
