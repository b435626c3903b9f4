pragma ComponentBehavior: Bound

import QtQuick
import Pelumo.Core as Core

// Read-only rich text with links; a followed link goes back to the control.
// The styled Text itself stays off the accessibility tree: Qt 6.4 makes an accessible
// object for each of its links that outlives the Text, and a screen reader asking about
// one after a screen change crashes the app. The wrapper carries the text for a screen
// reader, and each link is an accessible item of its own whose press opens it.
Item {
    id: root

    required property Core.RichText control

    objectName: control.objectName
    x: control.x
    y: control.y
    width: 400
    height: body.height
    visible: control.shown

    Accessible.role: Accessible.StaticText
    Accessible.name: objectName
    Accessible.description: control.plainText

    Text {
        id: body
        width: parent.width
        text: root.control.text
        textFormat: Text.StyledText
        wrapMode: Text.WordWrap
        color: "white"
        linkColor: "#ffb061"
        font.family: "Calibri"
        font.pixelSize: 22
        onLinkActivated: (link) => root.control.openLink(link)
        Accessible.ignored: true

        HoverHandler {
            cursorShape: body.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }

    Repeater {
        model: root.control.links

        Item {
            required property var modelData
            required property int index

            objectName: root.objectName + "_link" + index
            anchors.fill: parent
            Accessible.role: Accessible.Link
            Accessible.name: objectName
            Accessible.description: modelData.text
            Accessible.onPressAction: root.control.openLink(modelData.url)
        }
    }
}
