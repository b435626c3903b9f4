import QtQuick

// The back button of the form screens.
PButton {
    width: 120
    height: 52
    art: "qrc:/art/back.svg"
    artOver: "qrc:/art/back_over.svg"
    label.anchors.horizontalCenterOffset: 12
    label.font.pixelSize: 22
}
