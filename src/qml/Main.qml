import QtQuick

// The one window: a fixed design scaled as a whole to the largest size that fits,
// anchored top-left, showing the shell's current screen.
Window {
    id: window

    required property QtObject shell
    required property QtObject cameraApp
    property QtObject shareSheet: null
    property QtObject fileChooser: null

    readonly property int designWidth: 480
    readonly property int designHeight: 800

    width: designWidth
    height: designHeight
    visible: true
    title: "Pelumo"
    color: "black"

    Item {
        id: design
        objectName: "design"
        width: window.designWidth
        height: window.designHeight
        transformOrigin: Item.TopLeft
        scale: Math.min(window.width / width, window.height / height)
        clip: true

        Loader {
            id: screenLoader
            objectName: "screenLoader"
            anchors.fill: parent
        }

        // The camera application comes up over every screen.
        RecorderPage {
            cameraApp: window.cameraApp
            z: 100
        }

        ShareSheet {
            sheet: window.shareSheet
            z: 90
        }
    }

    FileChooserDialog {
        chooser: window.fileChooser
    }

    // A screen item gets its screen once, at load, so it never follows the shell
    // to the next screen while it is being torn down.
    function loadScreen() {
        if (shell.screenName === "")
            screenLoader.source = ""
        else
            screenLoader.setSource(shell.screenName + ".qml",
                                  { "screen": shell.screen, "appState": shell.state })
    }

    Connections {
        target: window.shell
        function onScreenChanged() { window.loadScreen() }
    }

    Component.onCompleted: loadScreen()
}
