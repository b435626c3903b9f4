import QtQuick

Item {
    id: root

    required property QtObject screen
    property QtObject appState

    objectName: "SignupScreen"

    FormBackdrop {
        title: "Sign up"
        titleName: "txt_signupTitle"
    }

    PTextInput { control: root.screen.email_txt; label: "Email:" }
    PTextInput { control: root.screen.username_txt; label: "Username:" }
    PTextInput { control: root.screen.passwd_txt; label: "Password:" }
    PButton { control: root.screen.btn_signupSignup }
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
    PopupButton { control: root.screen.btn_signupOK; appState: root.appState }

    BackButton { control: root.screen.btn_SignupBack }
}
