import QtQuick
import QtMultimedia
import Pelumo.Core as Core

// The camera application's page over the whole window: the camera's live picture (or,
// with no camera, the test card: still before a take, moving as it is recorded), the
// running time, and Record, Stop and Cancel. It shows itself while the camera
// application is up and keeps taps from reaching the screen underneath.
FocusScope {
    id: root

    property Core.DesktopCameraApp cameraApp

    readonly property bool up: cameraApp !== null && cameraApp.active
    readonly property bool withCamera: up && cameraApp.hasCamera
    readonly property bool live: withCamera || (up && cameraApp.livePicture)

    objectName: "recorderPage"
    width: 480
    height: 800
    visible: up

    function clock(seconds) {
        const s = Math.max(0, seconds)
        return Math.floor(s / 60) + ":" + String(s % 60).padStart(2, "0")
    }

    // The camera is shown on this page's preview while the page is up.
    function handOverPreview() {
        if (cameraApp)
            cameraApp.previewSink = preview.videoSink
    }

    onCameraAppChanged: handOverPreview()
    Component.onCompleted: {
        handOverPreview()
        // The page takes the keyboard while it is up; Escape cancels, as Cancel does.
        forceActiveFocus()
    }
    Keys.onEscapePressed: if (cameraApp) cameraApp.cancel()
    KeyNavigation.tab: recordButton.visible ? recordButton : stopButton
    KeyNavigation.backtab: cancelButton
    Component.onDestruction: {
        if (cameraApp && cameraApp.previewSink === preview.videoSink)
            cameraApp.previewSink = null
    }

    // Everything under the page is out of reach while it is up.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => wheel.accepted = true
        Accessible.ignored: true
    }

    Rectangle {
        anchors.fill: parent
        color: "#0d0d12"
    }

    RecorderText {
        objectName: "txt_recorderStatus"
        y: 48
        text: root.cameraApp ? root.cameraApp.statusText : ""
        font.pixelSize: 26
        font.bold: true
    }

    Rectangle {
        id: frame
        x: 0
        y: 120
        width: 480
        height: 320
        color: "black"

        VideoOutput {
            id: preview
            objectName: "recorderPreview"
            anchors.fill: parent
            visible: root.live
            fillMode: VideoOutput.PreserveAspectFit
            Accessible.role: Accessible.Graphic
            Accessible.name: objectName
        }

        Image {
            id: testCard
            objectName: "recorderTestCard"
            anchors.fill: parent
            visible: root.up && !root.live
            source: "qrc:/art/testcard.svg"
            sourceSize.width: width
            sourceSize.height: height
            Accessible.role: Accessible.Graphic
            Accessible.name: objectName
        }

        // Readable over the moving pattern too.
        Rectangle {
            anchors.centerIn: noCamera
            width: noCamera.contentWidth + 24
            height: noCamera.contentHeight + 8
            radius: height / 2
            color: "#b30d0d12"
            visible: noCamera.visible
        }
        RecorderText {
            id: noCamera
            objectName: "txt_recorderNoCamera"
            y: parent.height - height - 14
            visible: root.up && !root.withCamera
            text: "no camera — test card"
            font.pixelSize: 20
            color: "#d8d8e0"
        }
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 476
        spacing: 12

        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            source: "qrc:/art/record_dot.svg"
            sourceSize.width: width
            sourceSize.height: height
            visible: root.cameraApp !== null && root.cameraApp.recording
            Accessible.ignored: true

            SequentialAnimation on opacity {
                running: root.cameraApp !== null && root.cameraApp.recording
                loops: Animation.Infinite
                NumberAnimation { to: 0.25; duration: 500 }
                NumberAnimation { to: 1; duration: 500 }
            }
        }

        RecorderText {
            objectName: "txt_recorderTime"
            width: implicitWidth
            text: root.cameraApp
                  ? root.clock(root.cameraApp.seconds) + " / " + root.clock(root.cameraApp.maxSeconds)
                  : ""
            font.family: "Arial"
            font.pixelSize: 30
        }
    }

    // Tab goes round the page's buttons and never to the screen under it.
    RecorderButton {
        id: recordButton
        objectName: "btn_recorderRecord"
        KeyNavigation.tab: cancelButton
        KeyNavigation.backtab: cancelButton
        y: 580
        text: "Record"
        visible: root.cameraApp !== null && root.cameraApp.ready
        onActivated: root.cameraApp.record()
    }

    RecorderButton {
        id: stopButton
        objectName: "btn_recorderStop"
        KeyNavigation.tab: cancelButton
        KeyNavigation.backtab: cancelButton
        // It comes up where Record was; a focused Record hands it the focus.
        onVisibleChanged: if (visible && recordButton.activeFocus) forceActiveFocus()
        y: 580
        text: "Stop"
        visible: root.cameraApp !== null && root.cameraApp.recording
        onActivated: root.cameraApp.stop()
    }

    RecorderButton {
        id: cancelButton
        objectName: "btn_recorderCancel"
        KeyNavigation.tab: recordButton.visible ? recordButton : stopButton
        KeyNavigation.backtab: recordButton.visible ? recordButton : stopButton
        y: 680
        text: "Cancel"
        art: "qrc:/art/button_plain.svg"
        visible: root.cameraApp !== null && (root.cameraApp.ready || root.cameraApp.recording)
        onActivated: root.cameraApp.cancel()
    }

    component RecorderText: Text {
        width: 480
        horizontalAlignment: Text.AlignHCenter
        color: "white"
        font.family: "Calibri"
        font.pixelSize: 22
        Accessible.role: Accessible.StaticText
        Accessible.name: objectName
        Accessible.description: text
    }

    component RecorderButton: ButtonItem {
        id: button

        property string text
        property url art: "qrc:/art/button.svg"

        x: (480 - width) / 2
        width: 300
        height: 72
        scale: mouse.containsMouse ? 1.06 : 1.0
        Behavior on scale { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }

        shownText: text

        Image {
            anchors.fill: parent
            source: button.art
            sourceSize.width: width
            sourceSize.height: height
        }

        FocusRing {}

        Text {
            anchors.centerIn: parent
            text: button.text
            color: "white"
            font.family: "Arial"
            font.pixelSize: 26
            font.bold: true
            Accessible.ignored: true
        }

        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: button.activated()
        }
    }
}
