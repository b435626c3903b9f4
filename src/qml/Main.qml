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
        // The overlays are made only while they are up: their modules are slow to load
        // and most runs never need them.
        Loader {
            z: 100
            active: window.cameraApp !== null && window.cameraApp.active
            sourceComponent: RecorderPage { cameraApp: window.cameraApp }
        }

        Loader {
            z: 90
            active: window.shareSheet !== null && window.shareSheet.shown
            sourceComponent: ShareSheet { sheet: window.shareSheet }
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
