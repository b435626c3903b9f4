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
    readonly property bool covered: underOverlay || c.statusBg_main.shown

    objectName: "MainScreen"

    Rectangle {
        anchors.fill: parent
        color: "#101b2d"
    }

    // Record page: the viewfinder.
    PVideo { control: root.c.videoCamera }
    PVideo { control: root.c.videoCamera2 }
    PText {
        control: root.c.msg_noCamera
        width: 360
        color: "#c9d3e3"
    }

    // Picker page: the preview area.
    PImage { control: root.c.previewBack2; width: 400; height: 300; source: "qrc:/art/preview_frame.svg" }
    PVideo { control: root.c.videoPreview }
    PVideo { control: root.c.videoPreview2 }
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
            readonly property size scaled: Qt.size(root.c.previewBack.imageSize.width * root.c.previewBack.scale,
                                                   root.c.previewBack.imageSize.height * root.c.previewBack.scale)
            readonly property real cap: Math.min(1, parent.width / Math.max(1, scaled.width),
                                                 parent.height / Math.max(1, scaled.height))
            control: root.c.previewBack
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

    PText { control: root.c.novideosaved2; width: 400 }
    PText { control: root.c.msg_savedtocloud2; width: 400 }
    PText { control: root.c.msg_nothumbnail; width: 400 }

    PButton { control: root.c.buttonPrev; width: 48; height: 80; art: "qrc:/art/arrow_left.svg"; artOver: "qrc:/art/arrow_left.svg"; label.visible: false }
    PButton { control: root.c.buttonNext; width: 48; height: 80; art: "qrc:/art/arrow_right.svg"; artOver: "qrc:/art/arrow_right.svg"; label.visible: false }

    PImage { control: root.c.checkboxNotify0; width: 52; height: 30; source: "qrc:/art/switch_off.svg" }
    PImage { control: root.c.checkboxNotify1; width: 52; height: 30; source: "qrc:/art/switch_on.svg" }
    PText { control: root.c.notifyMe0; width: 150; horizontalAlignment: Text.AlignLeft; font.pixelSize: 20 }
    PImage { control: root.c.checkboxPublic0; width: 52; height: 30; source: "qrc:/art/switch_off.svg" }
    PImage { control: root.c.checkboxPublic1; width: 52; height: 30; source: "qrc:/art/switch_on.svg" }
    PText { control: root.c.makePublic0; width: 140; horizontalAlignment: Text.AlignLeft; font.pixelSize: 20 }

    HeldImage { control: root.c.advertHolder }

    PButton { control: root.c.btnSharephone; width: 170; height: 64 }
    PButton { control: root.c.btnSharecloud; width: 170; height: 64 }
    SmallButton { control: root.c.btnPreview }
    SmallButton { control: root.c.btnSendTo999 }
    SmallButton { control: root.c.btnDelete }
    SmallButton { control: root.c.btnStop }

    PButton {
        control: root.c.btnMainRecord2
        width: 100
        height: 100
        art: "qrc:/art/record.svg"
        artOver: "qrc:/art/record_over.svg"
        label.visible: false
    }
    PButton {
        control: root.c.revcam_2front
        width: 64
        height: 64
        art: "qrc:/art/flip.svg"
        artOver: "qrc:/art/flip_over.svg"
        label.visible: false
    }
    PButton {
        control: root.c.revcam_2rear
        width: 64
        height: 64
        art: "qrc:/art/flip.svg"
        artOver: "qrc:/art/flip_over.svg"
        label.visible: false
    }

    // Prefs page.
    PImage { control: root.c.splashBg3; width: 480; height: 730; source: "qrc:/art/home_background.svg" }
    PText { control: root.c.usernameHolder; width: 400; horizontalAlignment: Text.AlignLeft; font.pixelSize: 20; color: "darkgrey" }
    PText { control: root.c.versionHolder; width: 400; horizontalAlignment: Text.AlignLeft; font.pixelSize: 20; color: "darkgrey" }
    PText { control: root.c.msg_logoutFailed; width: 400 }
    PButton { control: root.c.btn_mainLogout }

    // Top menu with its page indicators and the bars under it.
    MenuItem { control: root.c.topmenuRecord }
    MenuItem { control: root.c.topmenuView }
    MenuItem { control: root.c.topmenuSettings }
    MenuItem { control: root.c.initRecordSwitch00; current: true }
    MenuItem { control: root.c.initPickerSwitch00; current: true }
    MenuItem { control: root.c.initSettingsSwitch00; current: true }
    Rectangle { objectName: root.c.topBlackBarPrefs.objectName; y: root.c.topBlackBarPrefs.y; width: 480; height: 6; color: "black"; visible: root.c.topBlackBarPrefs.shown; Accessible.ignored: root.covered; Accessible.role: Accessible.Separator; Accessible.name: objectName }
    Rectangle { objectName: root.c.topBlackBarPrefs2.objectName; y: root.c.topBlackBarPrefs2.y; width: 480; height: 2; color: "#22334d"; visible: root.c.topBlackBarPrefs2.shown; Accessible.ignored: root.covered; Accessible.role: Accessible.Separator; Accessible.name: objectName }

    // Busy indicator.
    PImage { control: root.c.uploadProgressBack; width: 200; height: 160; source: "qrc:/art/busy_panel.svg" }
    PSpinner { control: root.c.preloader3; textControl: root.c.txt_mc3 }
    BusyText { control: root.c.statusmsg_connectingtocloud; color: "#d3d3d3"; font.pixelSize: 18 }
    BusyText { control: root.c.statusmsg_savingtocloud; color: "#d3d3d3"; font.pixelSize: 18 }

    // Popups: the offline notice and the delete confirmation.
    PPopupBackground { control: root.c.statusBg_main }
    PopupMessage { control: root.c.statusmsg_offline }
    PopupButton { control: root.c.btn_ok_offline2; appState: root.appState; ok: true }
    PopupMessage { control: root.c.statusmsg_areyousure }
    // Yes (delete) in the app's strong orange, No (keep) plain; No takes the keyboard, and
    // Escape on either does what No does.
    PopupButton { control: root.c.btn_areyousure_yes; appState: root.appState; width: 170; cancel: root.c.btn_areyousure_no }
    PopupButton {
        control: root.c.btn_areyousure_no
        appState: root.appState
        width: 170
        ok: true
        art: "qrc:/art/button_plain.svg"
        artOver: "qrc:/art/button_plain.svg"
    }

    // Diagnostic fields.
    DebugText { control: root.c.debugField1 }
    DebugText { control: root.c.debugBox1 }
    DebugText { control: root.c.debugBox2 }
    DebugText { control: root.c.debugBox3 }
    DebugText { control: root.c.debugBox4 }
    DebugText { control: root.c.debugBox5 }

    LayerCover { overlay: root.underOverlay; popup: root.c.statusBg_main.shown }
}
