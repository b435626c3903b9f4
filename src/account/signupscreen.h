/*
 * Presents the sign-up form's controls to QML and keeps the request chain private. The view reads
 * the controls as properties, while the work starts from a handler name and runs through the
 * private methods in the order they are declared. Both requests answer later, so the steps after
 * each one live in their own method.
 */
#pragma once

#include "account/formscreen.h"
#include "controls/richtext.h"
#include "controls/textinput.h"

class FormAnswer;

// The sign-up form: checks the three fields, creates the account with "/signup2/",
// replaces the stored settings with it, checks it with "/chk2/" and opens the MainScreen.
class SignupScreen : public FormScreen
{
    Q_OBJECT
    Q_PROPERTY(TextInput* email_txt MEMBER email_txt CONSTANT)
    Q_PROPERTY(TextInput* username_txt MEMBER username_txt CONSTANT)
    Q_PROPERTY(TextInput* passwd_txt MEMBER passwd_txt CONSTANT)
    Q_PROPERTY(Control* btn_signupSignup MEMBER btn_signupSignup CONSTANT)
    Q_PROPERTY(Control* btn_SignupBack MEMBER btn_SignupBack CONSTANT)
    Q_PROPERTY(RichText* htm_signupAgree MEMBER htm_signupAgree CONSTANT)
    Q_PROPERTY(Control* statusBg_signup MEMBER statusBg_signup CONSTANT)
    Q_PROPERTY(Control* preloader2 MEMBER preloader2 CONSTANT)
    Q_PROPERTY(Control* txt_mc2 MEMBER txt_mc2 CONSTANT)
    Q_PROPERTY(Control* txt_signing_up MEMBER txt_signing_up CONSTANT)
    Q_PROPERTY(Control* msg_signupError6a MEMBER msg_signupError6a CONSTANT)
    Q_PROPERTY(Control* msg_signupError1 MEMBER msg_signupError1 CONSTANT)
    Q_PROPERTY(Control* msg_signupError2a MEMBER msg_signupError2a CONSTANT)
    Q_PROPERTY(Control* msg_signupError5a MEMBER msg_signupError5a CONSTANT)
    Q_PROPERTY(Control* msg_signupError3 MEMBER msg_signupError3 CONSTANT)
    Q_PROPERTY(Control* msg_signupError4a MEMBER msg_signupError4a CONSTANT)
    Q_PROPERTY(Control* msg_signupUnreachable MEMBER msg_signupUnreachable CONSTANT)
    Q_PROPERTY(Control* btn_signupOK MEMBER btn_signupOK CONSTANT)

public:
    SignupScreen(Navigator& navigator, AppState& state, Store& store, const ServiceClient& service,
        Browser& browser, QObject* parent = nullptr);
    ~SignupScreen() override;

    // The properties are CONSTANT, so QML reads these pointers without watching for changes. They
    // are set in the constructor and must not be pointed elsewhere afterwards.
    TextInput* email_txt;
    TextInput* username_txt;
    TextInput* passwd_txt;
    Control* btn_signupSignup;
    Control* btn_SignupBack;
    RichText* htm_signupAgree;
    Control* statusBg_signup;
    Control* preloader2;
    Control* txt_mc2;
    Control* txt_signing_up;
    // The numbers in the message names do not give the order of the checks. processNewUser tests
    // them as 6a, 1, 2a, 5a, 3.
    Control* msg_signupError6a;
    Control* msg_signupError1;
    Control* msg_signupError2a;
    Control* msg_signupError5a;
    Control* msg_signupError3;
    // The one message here that depends on the service: shown for ACCT_EXISTS, not by the checks
    // made before sending.
    Control* msg_signupError4a;
    // Ours: the request failed or its answer made no sense.
    Control* msg_signupUnreachable;
    Control* btn_signupOK;

private:
    void processNewUser();
    void serverFeedback(const FormAnswer& answer);
    void onSelectedUID1bb();
    void serverFeedback9bb();
};
