import QtQuick

// The busy text of a form screen: Arial 16, light grey, centred.
PText {
    popup: true
    width: 400
    color: "#d3d3d3"
    font.family: "Arial"
    font.pixelSize: 16
}
