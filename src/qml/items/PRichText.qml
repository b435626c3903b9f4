pragma ComponentBehavior: Bound

import QtQuick
import Pelumo.Core as Core

// Read-only rich text with links; a followed link goes back to the control.
// The styled Text itself stays off the accessibility tree: Qt 6.4 makes an accessible
// object for each of its links that outlives the Text, and a screen reader asking about
// one after a screen change crashes the app. The wrapper carries the text for a screen
// reader, and each link is an accessible item of its own whose press opens it. The links
// are on the Tab chain in reading order; Enter opens the focused one, which is
// drawn in white while it has the keyboard.
Item {
    id: root

    required property Core.RichText control
    // Under the topmost layer: off the Tab chain and off the accessibility bus.
    property bool covered: false
    // The link that has the keyboard focus, or -1.
    property int focusedLink: -1

    objectName: control.objectName
    x: control.x
    y: control.y
    width: 400
    height: body.height
    visible: control.shown

    Accessible.ignored: covered
    Accessible.role: Accessible.StaticText
    Accessible.name: objectName
    Accessible.description: control.plainText

    // The focused link's words in white rather than the link colour.
    function shown(text, links, focused) {
        if (focused < 0 || focused >= links.length)
            return text
        const words = "<u>" + links[focused].text + "</u></a>"
        return text.replace(words, "<u><font color=\"#ffffff\">" + links[focused].text + "</font></u></a>")
    }

    Text {
        id: body
        width: parent.width
        text: root.shown(root.control.text, root.control.links, root.focusedLink)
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
            id: link

            required property var modelData
            required property int index

            objectName: root.objectName + "_link" + index
            anchors.fill: parent
            activeFocusOnTab: activeFocus || !root.covered
            onActiveFocusChanged: {
                if (activeFocus)
                    root.focusedLink = index
                else if (root.focusedLink === index)
                    root.focusedLink = -1
            }
            Keys.onPressed: (event) => {
                if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
                    return
                event.accepted = true
                root.control.openLink(link.modelData.url)
            }
            Accessible.ignored: root.covered
            Accessible.role: Accessible.Link
            Accessible.name: objectName
            Accessible.description: modelData.text
            Accessible.onPressAction: root.control.openLink(modelData.url)
        }
    }
}
