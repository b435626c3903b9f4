import QtQuick
import "../items"
import Pelumo.Core as Core

Item {
    id: root

    required property Core.SignupScreen screen
    property Core.AppState appState
    // Set by the window while an overlay is over the screen.
    property bool underOverlay: false

    objectName: "SignupScreen"

    // Keys no field or button took: Enter and Escape close an open popup as its OK does;
    // Enter in the last field does what a tap on the form's button does.
    Keys.onPressed: (event) => {
        const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
        if ((enter || event.key === Qt.Key_Escape) && root.screen.btn_signupOK.shown)
            root.screen.btn_signupOK.tap()
        else if (enter && root.screen.passwd_txt.focused)
            root.screen.btn_signupSignup.tap()
        else
            return
        event.accepted = true
    }

    FormBackdrop {
        title: "Sign up"
        titleName: "txt_signupTitle"
    }

    PTextInput { control: root.screen.email_txt; label: "Email:"; first: true }
    PTextInput { control: root.screen.username_txt; label: "Username:" }
    PTextInput { control: root.screen.passwd_txt; label: "Password:" }
    PButton { id: formButton; control: root.screen.btn_signupSignup }
    PRichText { control: root.screen.htm_signupAgree }

    PPopupBackground { control: root.screen.statusBg_signup; blocksTaps: true; panel: Qt.rect(10, 160, 460, 250) }
    PSpinner { control: root.screen.preloader2; textControl: root.screen.txt_mc2 }
    BusyText { control: root.screen.txt_signing_up }
    PopupMessage { control: root.screen.msg_signupError6a }
    PopupMessage { control: root.screen.msg_signupError1 }
    PopupMessage { control: root.screen.msg_signupError2a }
    PopupMessage { control: root.screen.msg_signupError5a }
    PopupMessage { control: root.screen.msg_signupError3 }
    PopupMessage { control: root.screen.msg_signupError4a }
    PopupMessage { control: root.screen.msg_signupUnreachable }
    PopupButton { control: root.screen.btn_signupOK; appState: root.appState; ok: true; focusAfter: formButton }

    BackButton { control: root.screen.btn_SignupBack }

    LayerCover { overlay: root.underOverlay; popup: root.screen.statusBg_signup.shown }
}
