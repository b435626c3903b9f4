import QtQuick

// A preview button: Play, Send, Delete, Stop.
PButton {
    width: 120
    height: 60
    art: "qrc:/art/small_button.svg"
    artOver: "qrc:/art/small_button_over.svg"
    label.font.pixelSize: 22
}
