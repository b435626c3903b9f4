/*
 * Declares the log-in form as a set of named controls plus the steps of one log-in attempt. The
 * controls are public and are also exposed as constant properties under the same names, so QML or
 * other code can reach them through the meta-object system. The base class runs the popup and the
 * Back button, and the private methods handle the tap, the answer and the failure.
 */
#pragma once

#include "account/formscreen.h"
#include "controls/richtext.h"
#include "controls/textinput.h"

// Declaring the name is enough, as the header only uses it by reference.
class FormAnswer;

// The log-in form: checks e-mail and password, sends them to "/login/", stores the
// account the service returns and opens the MainScreen half a second later.
class LoginScreen : public FormScreen
{
    Q_OBJECT
    Q_PROPERTY(TextInput* email_txt2 MEMBER email_txt2 CONSTANT)
    Q_PROPERTY(TextInput* passwd_txt2 MEMBER passwd_txt2 CONSTANT)
    Q_PROPERTY(Control* btn_loginLogin MEMBER btn_loginLogin CONSTANT)
    Q_PROPERTY(Control* btn_loginBack MEMBER btn_loginBack CONSTANT)
    Q_PROPERTY(RichText* htm_forgotPasswd MEMBER htm_forgotPasswd CONSTANT)
    Q_PROPERTY(Control* statusBg_login MEMBER statusBg_login CONSTANT)
    Q_PROPERTY(Control* preloader1 MEMBER preloader1 CONSTANT)
    Q_PROPERTY(Control* txt_mc1 MEMBER txt_mc1 CONSTANT)
    Q_PROPERTY(Control* txt_logging_in MEMBER txt_logging_in CONSTANT)
    Q_PROPERTY(Control* msg_LoginError1 MEMBER msg_LoginError1 CONSTANT)
    Q_PROPERTY(Control* msg_LoginError2 MEMBER msg_LoginError2 CONSTANT)
    Q_PROPERTY(Control* msg_LoginError3 MEMBER msg_LoginError3 CONSTANT)
    Q_PROPERTY(Control* msg_LoginError4 MEMBER msg_LoginError4 CONSTANT)
    Q_PROPERTY(Control* msg_loginUnreachable MEMBER msg_loginUnreachable CONSTANT)
    Q_PROPERTY(Control* btn_loginOK MEMBER btn_loginOK CONSTANT)

public:
    LoginScreen(Navigator& navigator, AppState& state, Store& store, const ServiceClient& service,
        Browser& browser, QObject* parent = nullptr);
    ~LoginScreen() override;

    // The pointers are set in the constructor and must not change afterwards, because CONSTANT
    // properties announce no change. Their order here is the order in which the controls are made.
    TextInput* email_txt2;
    TextInput* passwd_txt2;
    Control* btn_loginLogin;
    Control* btn_loginBack;
    RichText* htm_forgotPasswd;
    Control* statusBg_login;
    Control* preloader1;
    Control* txt_mc1;
    Control* txt_logging_in;
    // The numbers do not follow the order of the checks: 4 is an empty address, 1 a malformed one,
    // 2 an empty password and 3 a refusal by the service.
    Control* msg_LoginError1;
    Control* msg_LoginError2;
    Control* msg_LoginError3;
    Control* msg_LoginError4;
    // Ours: the request failed or its answer made no sense.
    Control* msg_loginUnreachable;
    Control* btn_loginOK;

private:
    void loginThisUser2();
    void serverFeedback2(const FormAnswer& answer);
    // Also called by serverFeedback2 for an answer it cannot use.
    void onRequestFailed();
};
