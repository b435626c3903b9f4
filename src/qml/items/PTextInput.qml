import QtQuick
import Pelumo.Core as Core

// A labelled single-line input bound to its TextInput control. Typed text and focus
// go back to the control; a masked control shows dots. The TextInput, which takes the
// focus, is the named item a screen reader follows.
Item {
    id: root

    required property Core.TextInput control
    property string label
    // The field that has the focus when its form opens.
    property bool first: false
    // Under the topmost layer: off the Tab chain and off the accessibility bus.
    property bool covered: false

    x: control.x
    y: control.y
    width: 400
    height: 98
    visible: control.shown
    enabled: control.enabled

    Text {
        text: root.label
        color: "#a9b4c2"
        font.family: "Calibri"
        font.pixelSize: 26
        Accessible.ignored: true
    }

    Image {
        id: frame
        y: 36
        width: 400
        height: 60
        source: field.activeFocus ? "qrc:/art/field_focus.svg" : "qrc:/art/field.svg"
        sourceSize.width: width
        sourceSize.height: height
    }

    TextInput {
        id: field
        x: 16
        width: 368
        anchors.verticalCenter: frame.verticalCenter
        clip: true
        text: root.control.text
        echoMode: root.control.masked ? TextInput.Password : TextInput.Normal
        color: "#1d2733"
        selectionColor: "#ff8a5c"
        font.family: "Arial"
        font.pixelSize: 24
        inputMethodHints: root.control.masked ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                                              : Qt.ImhEmailCharactersOnly
        objectName: root.control.objectName
        focus: root.first
        activeFocusOnTab: activeFocus || !root.covered
        Accessible.ignored: root.covered
        Accessible.role: Accessible.EditableText
        Accessible.name: objectName
        Accessible.description: root.control.masked ? root.label : root.label + " " + root.control.text
        Accessible.editable: true
        Accessible.onPressAction: field.forceActiveFocus()
        // Input beyond what the service takes is cut where it was typed or pasted.
        onTextEdited: {
            const cut = root.control.excess(text, cursorPosition)
            if (cut > 0)
                remove(cursorPosition - cut, cursorPosition)
            root.control.typed(text)
        }
        onActiveFocusChanged: root.control.focused = activeFocus
    }

    MouseArea {
        anchors.fill: frame
        cursorShape: Qt.IBeamCursor
        onPressed: (mouse) => { field.forceActiveFocus(); mouse.accepted = false }
    }

    Connections {
        target: root.control
        function onFocusedChanged() {
            if (root.control.focused)
                field.forceActiveFocus()
            else
                field.focus = false
        }
    }
}
