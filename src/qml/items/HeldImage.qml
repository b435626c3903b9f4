import QtQuick
import Pelumo.Core as Core

// A picture loaded at run time (a thumbnail, a banner), bound to its image holder.
// A wired holder takes taps, with the pointing hand over it.
Image {
    id: root

    property Core.ImageHolder control
    // Under the topmost layer: off the Tab chain and off the accessibility bus.
    property bool covered: false

    objectName: control ? control.objectName : ""
    x: control ? control.x : 0
    y: control ? control.y : 0
    visible: control !== null && control.shown
    source: control ? control.source : ""
    cache: false

    Accessible.ignored: covered
    Accessible.role: control && control.wired ? Accessible.Button : Accessible.Graphic
    Accessible.name: objectName
    Accessible.description: control ? control.text : ""
    Accessible.onPressAction: if (root.control) root.control.tap()

    MouseArea {
        anchors.fill: parent
        enabled: root.control !== null && (root.control.wired || root.control.silenced)
        cursorShape: root.control !== null && root.control.wired ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.control.tap()
    }
}
