import QtQuick
import QtMultimedia
import Pelumo.Core as Core

// A video surface bound to its control; hands its sink over to C++ once.
Item {
    id: root

    required property Core.VideoSurface control
    // Under the topmost layer: off the Tab chain and off the accessibility bus.
    property bool covered: false

    objectName: control.objectName
    x: control.x
    y: control.y
    width: 360
    height: 240
    visible: control.shown

    Accessible.ignored: covered
    Accessible.role: Accessible.Animation
    Accessible.name: objectName
    Accessible.description: "video"

    VideoOutput {
        id: output
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectFit
    }

    Component.onCompleted: root.control.videoSink = output.videoSink
    // Whatever draws into the sink lets go of it while it still exists.
    Component.onDestruction: if (root.control) root.control.videoSink = null
}
