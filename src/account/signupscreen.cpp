/*
 * Creates an account from the sign-up form and then opens the MainScreen. processNewUser() checks
 * the fields and sends them, and serverFeedback() sorts the answer. When an account was created,
 * its uid goes into the app state and its rows into the settings store, and a 500 ms timer starts
 * a second request through onSelectedUID1bb(). Both outcomes of that request meet in
 * serverFeedback9bb(), which clears the popup and changes the screen. A refused or failed sign-up
 * shows a message and leaves the form open.
 */
#include "account/signupscreen.h"

#include "account/emailaddress.h"
#include "account/fieldlimits.h"
#include "account/formlayout.h"
#include "account/formtexts.h"
#include "account/logging.h"
#include "controls/appstate.h"
#include "controls/navigator.h"
#include "service/int32.h"
#include "service/serviceclient.h"
#include "store/settingsstore.h"

#include <QTimer>

SignupScreen::SignupScreen(Navigator& navigator, AppState& state, Store& store,
    const ServiceClient& service, Browser& browser, QObject* parent)
    : FormScreen(QStringLiteral("SignupScreen"), navigator, state, store, service, parent)
    , email_txt(make<TextInput>(QStringLiteral("email_txt")))
    , username_txt(make<TextInput>(QStringLiteral("username_txt")))
    , passwd_txt(make<TextInput>(QStringLiteral("passwd_txt"), true))
    , btn_signupSignup(make(QStringLiteral("btn_signupSignup")))
    , btn_SignupBack(make(QStringLiteral("btn_SignupBack")))
    , htm_signupAgree(make<RichText>(QStringLiteral("htm_signupAgree")))
    , statusBg_signup(make(QStringLiteral("statusBg_signup")))
    , preloader2(make(QStringLiteral("preloader2")))
    , txt_mc2(make(QStringLiteral("txt_mc2")))
    , txt_signing_up(make(QStringLiteral("txt_signing_up")))
    , msg_signupError6a(make(QStringLiteral("msg_signupError6a")))
    , msg_signupError1(make(QStringLiteral("msg_signupError1")))
    , msg_signupError2a(make(QStringLiteral("msg_signupError2a")))
    , msg_signupError5a(make(QStringLiteral("msg_signupError5a")))
    , msg_signupError3(make(QStringLiteral("msg_signupError3")))
    , msg_signupError4a(make(QStringLiteral("msg_signupError4a")))
    , msg_signupUnreachable(make(QStringLiteral("msg_signupUnreachable")))
    , btn_signupOK(make(QStringLiteral("btn_signupOK")))
{
    // The messages are listed in the order processNewUser() and its callbacks can raise them. A
    // new message control has to be added to this list as well as given its text below.
    setUpForm(
        { .fields = { email_txt, username_txt, passwd_txt },
            .action = btn_signupSignup,
            .actionHandler = QStringLiteral("processNewUser"),
            .back = btn_SignupBack,
            .backHandler = QStringLiteral("onButtonClickGoBack2"),
            .links = htm_signupAgree,
            .background = statusBg_signup,
            .spinner = preloader2,
            .busyText = txt_signing_up,
            .messages = { msg_signupError6a, msg_signupError1, msg_signupError2a, msg_signupError5a,
                msg_signupError3, msg_signupError4a, msg_signupUnreachable },
            .ok = btn_signupOK,
            .okHandler = QStringLiteral("onButtonClickOK2") },
        browser);
    btn_signupSignup->setText(QStringLiteral("Sign up"));
    txt_signing_up->setText(QStringLiteral("Creating account..."));
    msg_signupError6a->setText(QStringLiteral("Enter email address"));
    msg_signupError1->setText(QStringLiteral("Enter valid email address"));
    msg_signupError2a->setText(QStringLiteral("Enter username"));
    msg_signupError5a->setText(QStringLiteral("Enter password"));
    msg_signupError3->setText(QStringLiteral("Minimum 4 characters"));
    msg_signupError4a->setText(QStringLiteral("Email already in use"));
    msg_signupUnreachable->setText(FormTexts::Unreachable);

    email_txt->setMaxBytes(FieldLimits::EmailBytes);
    username_txt->setMaxBytes(FieldLimits::NameBytes);
    passwd_txt->setMaxBytes(FieldLimits::PasswordBytes);
    // The three fields sit 102 apart (170, 272, 374), with the button 120 below the last one. A
    // further field means moving the button and the consent paragraph too.
    email_txt->moveTo(FormLayout::FieldX, 170);
    username_txt->moveTo(FormLayout::FieldX, 272);
    passwd_txt->moveTo(FormLayout::FieldX, 374);
    btn_signupSignup->moveTo(FormLayout::ActionX, 494);
    htm_signupAgree->moveTo(FormLayout::FieldX, 610);
    htm_signupAgree->setText(FormTexts::signupAgree(service.addresses().webSiteBaseUrl));

    // The name must equal the actionHandler passed to setUpForm() above, since that string is what
    // links the button to this call.
    m_handlers.add(QStringLiteral("processNewUser"), [this] { processNewUser(); });
}

SignupScreen::~SignupScreen() = default;

void SignupScreen::processNewUser()
{
    // Email and password are read once, so the values checked below are the values sent. The
    // checks follow the fields from top to bottom and return at the first failure: a bad address
    // together with a short password reports only the address.
    const QString email = email_txt->text();
    const QString password = passwd_txt->text();
    if (email.isEmpty())
        return popup().showMessage(msg_signupError6a);
    if (!validateEmail(email))
        return popup().showMessage(msg_signupError1);
    if (username_txt->text().isEmpty())
        return popup().showMessage(msg_signupError2a);
    // An empty password would also fail the length check, so it is caught first to get its own
    // text. For the length, two emoji outside the basic plane are four UTF-16 units but count as 2
    // and are refused, while "abc" plus one such emoji counts as 4 and passes.
    if (password.isEmpty())
        return popup().showMessage(msg_signupError5a);
    // Characters as typed, as the service counts them: a pair of UTF-16 units is one.
    if (password.toUcs4().size() < 4)
        return popup().showMessage(msg_signupError3);

    // The busy panel goes up before send(), so it cannot replace a message shown by one of the
    // callbacks.
    popup().showBusy();
    unfocusFields();
    m_service.send({ QStringLiteral("/signup2/"),
        { { QStringLiteral("username"), username_txt->text() }, { QStringLiteral("email"), email },
            { QStringLiteral("passwd"), password } },
        this, [this](const FormAnswer& answer) { serverFeedback(answer); }, {},
        [this] { popup().showMessage(msg_signupUnreachable); } });
}

void SignupScreen::serverFeedback(const FormAnswer& answer)
{
    const auto result = answer.value(QStringLiteral("resultMsg"));
    const QString uid = answer.text(QStringLiteral("uid"));
    // ACCT_CREATED counts only together with a uid. With an empty one the answer falls through to
    // the last branch, which logs it and shows the unreachable text without touching the state or
    // the store.
    if (result == QStringLiteral("ACCT_CREATED") && !uid.isEmpty()) {
        // Has to be set before the timer fires, because onSelectedUID1bb() reads the uid back from
        // the app state and not from the answer.
        m_state.setThisSenderUID(uid);
        // The uid, rectime and viewerpage come from the answer, the username and email from the
        // form. The log-in screen differs here: it takes the username from the answer and appends
        // its rows, where this call replaces the account.
        m_settings->replaceAccount({ { QStringLiteral("uid"), uid },
            { QStringLiteral("rectime"), answer.text(QStringLiteral("rectime")) },
            { QStringLiteral("viewerpage"), answer.text(QStringLiteral("viewerpage")) },
            { QStringLiteral("username"), username_txt->text() },
            { QStringLiteral("email"), email_txt->text() } });
        // The popup is not reset here; that waits for serverFeedback9bb(), so it stays up through
        // the delay and the second request.
        QTimer::singleShot(500, this, [this] { onSelectedUID1bb(); });
    } else if (result == QStringLiteral("ACCT_EXISTS")) {
        // The user can correct the address at once: the message is followed by focus on the email
        // field, which processNewUser() had taken away before sending.
        popup().showMessage(msg_signupError4a);
        email_txt->setFocused(true);
    } else {
        qCInfo(lcAccount).noquote()
            << "sign-up answer not understood:" << result.value_or(QStringLiteral("(none)"));
        popup().showMessage(msg_signupUnreachable);
    }
}

void SignupScreen::onSelectedUID1bb()
{
    // The account is stored by now; whatever the check gives, the MainScreen opens,
    // as start-up does when the service cannot be reached.
    m_service.send({ QStringLiteral("/chk2/"),
        { { QStringLiteral("uid"), toInt32Text(m_state.thisSenderUID()) } }, this,
        [this](const FormAnswer&) { serverFeedback9bb(); }, {}, [this] { serverFeedback9bb(); } });
}

// Reached from the answer callback and the failure callback alike, so it takes no answer and must
// not depend on one.
void SignupScreen::serverFeedback9bb()
{
    unfocusFields();
    popup().reset();
    m_navigator.goTo(ScreenId::Main);
}
