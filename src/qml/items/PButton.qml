import QtQuick
import Pelumo.Core as Core

// A button bound to its control: shown, enabled, text and position come from C++;
// taps and hover go back to it. The over art fades in while the control is highlighted.
ButtonItem {
    id: root

    required property Core.Control control
    property url art: "qrc:/art/button.svg"
    property url artOver: "qrc:/art/button_over.svg"
    property alias label: label
    // Whether the pointer over the button plays its over and out animations.
    property bool highlightPair: true
    // Under the topmost layer: off the Tab chain and off the accessibility bus.
    property bool covered: false
    // Part of its screen's popup, which stays on top while it is up.
    property bool popup: false

    objectName: control.objectName
    width: 300
    height: 72
    x: control.x
    y: control.y
    visible: control.shown
    enabled: control.enabled
    opacity: control.opacity
    scale: control.scale * (control.highlighted ? 1.06 : 1.0)

    Behavior on scale { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }

    shownText: control.text
    onActivated: control.tap()
    Accessible.ignored: covered

    // A wired button is on the Tab chain. The one with the focus keeps its place until the
    // focus moves on (Qt refuses otherwise).
    activeFocusOnTab: activeFocus || (control.wired && !covered)

    // Drawn off the event thread, so a screen full of buttons comes up sooner.
    Image {
        anchors.fill: parent
        source: root.art
        sourceSize.width: width
        sourceSize.height: height
        asynchronous: true
    }

    // The over art is there only while it shows (fading in or out): at opacity 0 it
    // would draw nothing and still cost its loading at start-up.
    Image {
        anchors.fill: parent
        source: root.control.highlighted || opacity > 0 ? root.artOver : ""
        sourceSize.width: width
        sourceSize.height: height
        opacity: root.control.highlighted ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }

    Text {
        id: label
        anchors.centerIn: parent
        text: root.control.text
        color: "white"
        font.family: "Arial"
        font.pixelSize: 26
        font.bold: true
        Accessible.ignored: true
    }

    FocusRing {}

    // An unwired button lets taps through to what lies under it, as a page indicator
    // over its menu item must; a silenced one takes them and does nothing.
    MouseArea {
        anchors.fill: parent
        enabled: root.control.wired || root.control.silenced
        hoverEnabled: root.highlightPair
        cursorShape: root.control.wired ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.control.tap()
        onEntered: if (root.highlightPair) root.control.pointerEnter()
        onExited: if (root.highlightPair) root.control.pointerLeave()
    }
}
