import QtQuick

// A top menu item, or (current: true) the highlighted form that marks the current page.
PButton {
    property bool current: false

    width: 160
    height: 70
    art: current ? "qrc:/art/menu_on.svg" : "qrc:/art/menu.svg"
    artOver: "qrc:/art/menu_on.svg"
    scale: 1.0
    label.font.family: "Calibri"
    label.font.pixelSize: 24
}
