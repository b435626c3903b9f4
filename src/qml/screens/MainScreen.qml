import QtQuick
import "../items"
import Pelumo.Core as Core

// The MainScreen: one set of controls; the C++ pages decide what is shown.
Item {
    id: root

    required property Core.MainScreen screen
    property Core.AppState appState
    readonly property Core.MainControls c: screen.controls
    // Set by the window while an overlay is over the screen.
    property bool underOverlay: false
    readonly property bool covered: underOverlay || c.busy.statusBg_main.shown

    objectName: "MainScreen"

    Rectangle {
        anchors.fill: parent
        color: "#101b2d"
    }

    // Record page: the viewfinder.
    PVideo { control: root.c.record.videoCamera }
    PVideo { control: root.c.record.videoCamera2 }
    PText {
        control: root.c.record.msg_noCamera
        width: 360
        color: "#c9d3e3"
    }

    // Picker page: the preview area.
    PImage { control: root.c.preview.previewBack2; width: 400; height: 300; source: "qrc:/art/preview_frame.svg" }
    PVideo { control: root.c.preview.videoPreview }
    PVideo { control: root.c.preview.videoPreview2 }
    // The thumbnail panel. While it holds a picture it covers the whole preview frame,
    // so the last picture of a clip or stream under it never shows beside the
    // thumbnail. The picture is drawn at its control's scale, capped to the frame
    // keeping its shape, from the frame's top-left corner.
    Item {
        x: 60
        y: 120
        width: 360
        height: 240
        clip: true
        Rectangle {
            x: thumbnail.x
            y: thumbnail.y
            width: parent.width
            height: parent.height
            color: "black"
            visible: thumbnail.visible && thumbnail.status === Image.Ready
        }
        HeldImage {
            id: thumbnail
            readonly property size scaled: Qt.size(root.c.preview.previewBack.imageSize.width * root.c.preview.previewBack.scale,
                                                   root.c.preview.previewBack.imageSize.height * root.c.preview.previewBack.scale)
            readonly property real cap: Math.min(1, parent.width / Math.max(1, scaled.width),
                                                 parent.height / Math.max(1, scaled.height))
            control: root.c.preview.previewBack
            width: scaled.width * cap
            height: scaled.height * cap
            smooth: true
        }
    }
    // The caption and view-count lines share the top line of the page, which begins
    // under the top menu and its bars.
    Item {
        objectName: "pageArea"
        y: 78
        RuntimeLabel { control: root.c.cdatesHolder; width: 405; height: 30; horizontalAlignment: Text.AlignLeft }
        RuntimeLabel { control: root.c.vcountHolder; width: 405; height: 30; horizontalAlignment: Text.AlignLeft }
    }

    PText { control: root.c.preview.novideosaved2; width: 400 }
    PText { control: root.c.preview.msg_savedtocloud2; width: 400 }
    PText { control: root.c.preview.msg_nothumbnail; width: 400 }

    PButton { control: root.c.preview.buttonPrev; width: 48; height: 80; art: "qrc:/art/arrow_left.svg"; artOver: "qrc:/art/arrow_left.svg"; label.visible: false }
    PButton { control: root.c.preview.buttonNext; width: 48; height: 80; art: "qrc:/art/arrow_right.svg"; artOver: "qrc:/art/arrow_right.svg"; label.visible: false }

    PImage { control: root.c.switches.checkboxNotify0; width: 52; height: 30; source: "qrc:/art/switch_off.svg" }
    PImage { control: root.c.switches.checkboxNotify1; width: 52; height: 30; source: "qrc:/art/switch_on.svg" }
    PText { control: root.c.switches.notifyMe0; width: 150; horizontalAlignment: Text.AlignLeft; font.pixelSize: 20 }
    PImage { control: root.c.switches.checkboxPublic0; width: 52; height: 30; source: "qrc:/art/switch_off.svg" }
    PImage { control: root.c.switches.checkboxPublic1; width: 52; height: 30; source: "qrc:/art/switch_on.svg" }
    PText { control: root.c.switches.makePublic0; width: 140; horizontalAlignment: Text.AlignLeft; font.pixelSize: 20 }

    HeldImage { control: root.c.advertHolder }

    PButton { control: root.c.preview.btnSharephone; width: 170; height: 64 }
    PButton { control: root.c.preview.btnSharecloud; width: 170; height: 64 }
    SmallButton { control: root.c.preview.btnPreview }
    SmallButton { control: root.c.preview.btnSendTo999 }
    SmallButton { control: root.c.preview.btnDelete }
    SmallButton { control: root.c.preview.btnStop }

    PButton {
        control: root.c.record.btnMainRecord2
        width: 100
        height: 100
        art: "qrc:/art/record.svg"
        artOver: "qrc:/art/record_over.svg"
        label.visible: false
    }
    PButton {
        control: root.c.record.revcam_2front
        width: 64
        height: 64
        art: "qrc:/art/flip.svg"
        artOver: "qrc:/art/flip_over.svg"
        label.visible: false
    }
    PButton {
        control: root.c.record.revcam_2rear
        width: 64
        height: 64
        art: "qrc:/art/flip.svg"
        artOver: "qrc:/art/flip_over.svg"
        label.visible: false
    }

    // Prefs page.
    PImage { control: root.c.prefs.splashBg3; width: 480; height: 730; source: "qrc:/art/home_background.svg" }
    PText { control: root.c.prefs.usernameHolder; width: 400; horizontalAlignment: Text.AlignLeft; font.pixelSize: 20; color: "darkgrey" }
    PText { control: root.c.prefs.versionHolder; width: 400; horizontalAlignment: Text.AlignLeft; font.pixelSize: 20; color: "darkgrey" }
    PText { control: root.c.prefs.msg_logoutFailed; width: 400 }
    PButton { control: root.c.prefs.btn_mainLogout }

    // Top menu with its page indicators and the bars under it.
    MenuItem { control: root.c.menu.topmenuRecord }
    MenuItem { control: root.c.menu.topmenuView }
    MenuItem { control: root.c.menu.topmenuSettings }
    MenuItem { control: root.c.menu.initRecordSwitch00; current: true }
    MenuItem { control: root.c.menu.initPickerSwitch00; current: true }
    MenuItem { control: root.c.menu.initSettingsSwitch00; current: true }
    Rectangle { objectName: root.c.menu.topBlackBarPrefs.objectName; y: root.c.menu.topBlackBarPrefs.y; width: 480; height: 6; color: "black"; visible: root.c.menu.topBlackBarPrefs.shown; Accessible.ignored: root.covered; Accessible.role: Accessible.Separator; Accessible.name: objectName }
    Rectangle { objectName: root.c.menu.topBlackBarPrefs2.objectName; y: root.c.menu.topBlackBarPrefs2.y; width: 480; height: 2; color: "#22334d"; visible: root.c.menu.topBlackBarPrefs2.shown; Accessible.ignored: root.covered; Accessible.role: Accessible.Separator; Accessible.name: objectName }

    // Busy indicator.
    PImage { control: root.c.busy.uploadProgressBack; width: 200; height: 160; source: "qrc:/art/busy_panel.svg" }
    PSpinner { control: root.c.busy.preloader3; textControl: root.c.busy.txt_mc3 }
    BusyText { control: root.c.busy.statusmsg_connectingtocloud; color: "#d3d3d3"; font.pixelSize: 18 }
    BusyText { control: root.c.busy.statusmsg_savingtocloud; color: "#d3d3d3"; font.pixelSize: 18 }

    // Popups: the offline notice and the delete confirmation.
    PPopupBackground { control: root.c.busy.statusBg_main }
    PopupMessage { control: root.c.popups.statusmsg_offline }
    PopupButton { control: root.c.popups.btn_ok_offline2; appState: root.appState; ok: true }
    PopupMessage { control: root.c.popups.statusmsg_areyousure }
    // Yes (delete) in the app's strong orange, No (keep) plain; No takes the keyboard, and
    // Escape on either does what No does.
    PopupButton { control: root.c.popups.btn_areyousure_yes; appState: root.appState; width: 170; cancel: root.c.popups.btn_areyousure_no }
    PopupButton {
        control: root.c.popups.btn_areyousure_no
        appState: root.appState
        width: 170
        ok: true
        art: "qrc:/art/button_plain.svg"
        artOver: "qrc:/art/button_plain.svg"
    }

    // Diagnostic fields.
    DebugText { control: root.c.debug.debugField1 }
    DebugText { control: root.c.debug.debugBox1 }
    DebugText { control: root.c.debug.debugBox2 }
    DebugText { control: root.c.debug.debugBox3 }
    DebugText { control: root.c.debug.debugBox4 }
    DebugText { control: root.c.debug.debugBox5 }

    LayerCover { overlay: root.underOverlay; popup: root.c.busy.statusBg_main.shown }
}
