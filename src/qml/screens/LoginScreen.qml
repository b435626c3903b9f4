import QtQuick
import "../items"
import Pelumo.Core as Core

Item {
    id: root

    required property Core.LoginScreen screen
    property Core.AppState appState
    // Set by the window while an overlay is over the screen.
    property bool underOverlay: false

    objectName: "LoginScreen"

    // Keys no field or button took: Enter and Escape close an open popup as its OK does;
    // Enter in the last field does what a tap on the form's button does.
    Keys.onPressed: (event) => {
        const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
        if ((enter || event.key === Qt.Key_Escape) && root.screen.btn_loginOK.shown)
            root.screen.btn_loginOK.tap()
        else if (enter && root.screen.passwd_txt2.focused)
            root.screen.btn_loginLogin.tap()
        else
            return
        event.accepted = true
    }

    FormBackdrop {
        title: "Log in"
        titleName: "txt_loginTitle"
    }

    PTextInput { control: root.screen.email_txt2; label: "Email:"; first: true }
    PTextInput { control: root.screen.passwd_txt2; label: "Password:" }
    PButton { id: formButton; control: root.screen.btn_loginLogin }
    PRichText { control: root.screen.htm_forgotPasswd }

    PPopupBackground { control: root.screen.statusBg_login; blocksTaps: true; panel: Qt.rect(10, 160, 460, 250) }
    PSpinner { control: root.screen.preloader1; textControl: root.screen.txt_mc1 }
    BusyText { control: root.screen.txt_logging_in }
    PopupMessage { control: root.screen.msg_LoginError1 }
    PopupMessage { control: root.screen.msg_LoginError2 }
    PopupMessage { control: root.screen.msg_LoginError3 }
    PopupMessage { control: root.screen.msg_LoginError4 }
    PopupMessage { control: root.screen.msg_loginUnreachable }
    PopupButton { control: root.screen.btn_loginOK; appState: root.appState; ok: true; focusAfter: formButton }

    BackButton { control: root.screen.btn_loginBack }

    LayerCover { overlay: root.underOverlay; popup: root.screen.statusBg_login.shown }
}
