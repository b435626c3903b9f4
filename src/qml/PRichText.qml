import QtQuick

// Read-only rich text with links; a followed link goes back to the control.
Text {
    id: root

    required property QtObject control

    objectName: control.objectName
    x: control.x
    y: control.y
    width: 400
    visible: control.shown
    text: control.text
    textFormat: Text.StyledText
    wrapMode: Text.WordWrap
    color: "white"
    linkColor: "#ffb061"
    font.family: "Calibri"
    font.pixelSize: 22
    onLinkActivated: (link) => root.control.openLink(link)

    Accessible.role: Accessible.StaticText
    Accessible.name: objectName
    Accessible.description: control.plainText

    HoverHandler {
        cursorShape: root.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
