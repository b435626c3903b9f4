import QtQuick

Item {
    id: root

    required property QtObject screen
    property QtObject appState

    objectName: "LoginScreen"

    FormBackdrop {
        title: "Log in"
        titleName: "txt_loginTitle"
    }

    PTextInput { control: root.screen.email_txt2; label: "Email:" }
    PTextInput { control: root.screen.passwd_txt2; label: "Password:" }
    PButton { control: root.screen.btn_loginLogin }
    PRichText { control: root.screen.htm_forgotPasswd }

    PPopupBackground { control: root.screen.statusBg_login; blocksTaps: true; panel: Qt.rect(10, 160, 460, 250) }
    PSpinner { control: root.screen.preloader1; textControl: root.screen.txt_mc1 }
    BusyText { control: root.screen.txt_logging_in }
    PopupMessage { control: root.screen.msg_LoginError1 }
    PopupMessage { control: root.screen.msg_LoginError2 }
    PopupMessage { control: root.screen.msg_LoginError3 }
    PopupMessage { control: root.screen.msg_LoginError4 }
    PopupMessage { control: root.screen.msg_loginUnreachable }
    PopupButton { control: root.screen.btn_loginOK; appState: root.appState }

    BackButton { control: root.screen.btn_loginBack }
}
