import QtQuick
import "items"
import Pelumo.Core as Core

// The one window: a fixed design scaled as a whole to the largest size that fits,
// anchored top-left, showing the shell's current screen.
Window {
    id: window

    required property Core.Shell shell
    required property Core.DesktopCameraApp cameraApp
    property Core.DesktopShareSheet shareSheet: null
    property Core.DesktopFileChooser fileChooser: null

    readonly property bool overlayUp: (cameraApp !== null && cameraApp.active)
        || (shareSheet !== null && shareSheet.shown)
    property Item focusBeforeOverlay: null

    onOverlayUpChanged: {
        if (overlayUp) {
            focusBeforeOverlay = activeFocusItem
            return
        }
        const before = focusBeforeOverlay
        focusBeforeOverlay = null
        // Once the screen is off the overlay's cover and the core has settled its controls.
        Qt.callLater(() => {
            if (before && before.visible && before.activeFocusOnTab) {
                before.forceActiveFocus()
                return
            }
            const screen = screenLoader.item
            const first = screen ? screen.nextItemInFocusChain(true) : null
            if (first && first !== screen)
                first.forceActiveFocus()
        })
    }

    readonly property int designWidth: 480
    readonly property int designHeight: 800

    width: designWidth
    height: designHeight
    visible: true
    title: "Pelumo"
    color: "black"

    // Taken by the only stock controls in the view, the file chooser's: the app's dark
    // blue and orange rather than a light dialog over the dark screens.
    palette.window: "#101b2d"
    palette.windowText: "white"
    palette.base: "#16243a"
    palette.alternateBase: "#1a2c4e"
    palette.text: "white"
    palette.button: "#1a2c4e"
    palette.buttonText: "white"
    palette.brightText: "white"
    palette.highlight: "#ff8a5c"
    palette.highlightedText: "#101b2d"
    palette.light: "#1a2c4e"
    palette.midlight: "#22334d"
    palette.mid: "#22334d"
    palette.dark: "#0b1322"
    palette.shadow: "black"
    palette.placeholderText: "#8a97ad"

    Item {
        id: design
        objectName: "design"
        width: window.designWidth
        height: window.designHeight
        transformOrigin: Item.TopLeft
        scale: Math.min(window.width / width, window.height / height)
        clip: true

        // Holds the keyboard focus for its screen, so a form's first field gets it.
        Loader {
            id: screenLoader
            objectName: "screenLoader"
            anchors.fill: parent
            focus: true
        }

        // The camera application comes up over every screen.
        // The overlays are made only while they are up, and named by file rather than by
        // type: a type named here would be compiled, with the modules it imports, at start.
        Loader {
            z: 100
            active: window.cameraApp !== null && window.cameraApp.active
            Component.onCompleted: setSource("items/RecorderPage.qml", { "cameraApp": window.cameraApp })
        }

        Loader {
            z: 90
            active: window.shareSheet !== null && window.shareSheet.shown
            Component.onCompleted: setSource("items/ShareSheet.qml", { "sheet": window.shareSheet })
        }

        ShareNotice {
            z: 95
            sheet: window.shareSheet
        }

        // While an overlay is up, the screen under it is off the Tab chain and off the
        // accessibility bus; when it goes, the keyboard goes back to the control that had
        // it (the one that opened the overlay), or to the page's first control when that
        // one is gone.
        Binding {
            target: screenLoader.item
            property: "underOverlay"
            value: window.overlayUp
            when: screenLoader.item !== null
        }

        // Taps in the view. A tap acts on the topmost item that is shown and wired; a
        // shown control without a handler, and a dimmed background that is not there to
        // block taps, lets it through to what lies under it. A press that comes within
        // the double-click interval of the last one, at the same spot, after a screen, a
        // popup or an overlay came up or went in between, does not act: the second click
        // of a double click never lands on what the first one opened. Two quick presses
        // on one control are two presses, also where the first one swapped the control
        // for its other form (a switch, a page indicator over its menu item).
        // No MouseArea here: one would take the cursor shape from every item below.
        Item {
            id: tapGuard
            objectName: "tapGuard"
            anchors.fill: parent
            z: 1000

            property var lastLayers: []
            property point lastPoint
            property double lastTime: -1e9
            property bool trapped: false

            // The deepest shown item under a point of the design, this guard left out.
            function itemAt(x, y) {
                let item = design
                for (;;) {
                    let top = null
                    const kids = item.children
                    for (let i = kids.length - 1; i >= 0 && top === null; --i) {
                        const kid = kids[i]
                        if (kid === tapGuard || !kid.visible)
                            continue
                        const p = design.mapToItem(kid, x, y)
                        if (p.x >= 0 && p.y >= 0 && p.x < kid.width && p.y < kid.height)
                            top = kid
                    }
                    if (top === null)
                        return item
                    item = top
                }
            }

            // What a press lands in: the overlay or the screen under the point, the
            // screen shown, and the screen's popup backgrounds that are up.
            function layersAt(x, y) {
                let top = itemAt(x, y)
                while (top !== design && top.parent !== design)
                    top = top.parent
                const screen = screenLoader.item
                const layers = [top, screen]
                if (screen !== null) {
                    const kids = screen.children
                    for (let i = 0; i < kids.length; ++i) {
                        if (kids[i].visible && kids[i].objectName.startsWith("statusBg_"))
                            layers.push(kids[i])
                    }
                }
                return layers
            }

            function sameLayers(a, b) {
                return a.length === b.length && a.every((layer, i) => layer === b[i])
            }

            // Times come from the events: the window system's clock, which its own
            // double clicks are made on.
            function notePress(position, time) {
                const layers = layersAt(position.x, position.y)
                const near = Math.abs(position.x - lastPoint.x) <= Qt.styleHints.mouseDoubleClickDistance
                    && Math.abs(position.y - lastPoint.y) <= Qt.styleHints.mouseDoubleClickDistance
                trapped = time - lastTime < Qt.styleHints.mouseDoubleClickInterval
                    && near && !sameLayers(layers, lastLayers)
                lastLayers = layers
                lastPoint = position
                lastTime = trapped ? -1e9 : time
            }

            TapHandler {
                enabled: tapGuard.trapped
                gesturePolicy: TapHandler.WithinBounds
                grabPermissions: PointerHandler.CanTakeOverFromAnything
                onPressedChanged: if (!pressed) tapGuard.trapped = false
                onCanceled: tapGuard.trapped = false
            }
            // Sees every press first and lets it go on to the items below, except a trapped
            // one, which the TapHandler before it (an item offers a press to its last
            // handler first) then takes for itself and drops.
            PointHandler {
                onGrabChanged: (transition, point) => {
                    if (transition === PointerDevice.GrabPassive)
                        tapGuard.notePress(point.position, point.timestamp)
                }
            }
        }
    }

    // The file dialog's module is slow to load, and only the MainScreen chooses files:
    // the dialog is made in the background when that screen comes up, so it is there
    // (and holds what is set on it) before the chooser opens.
    Loader {
        active: window.shell.screenName === "MainScreen"
            || (window.fileChooser !== null && window.fileChooser.active)
        asynchronous: true
        Component.onCompleted: setSource("items/FileChooserDialog.qml", { "chooser": window.fileChooser })
    }

    // A screen item gets its screen once, at load, so it never follows the shell
    // to the next screen while it is being torn down.
    function loadScreen() {
        if (shell.screenName === "")
            screenLoader.source = ""
        else
            screenLoader.setSource("screens/" + shell.screenName + ".qml",
                                  { "screen": shell.screen, "appState": shell.state })
    }

    Connections {
        target: window.shell
        function onScreenChanged() { window.loadScreen() }
    }

    Component.onCompleted: loadScreen()
}
