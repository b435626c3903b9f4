/*
 * Takes the log-in form from typed text to an opened MainScreen. The constructor hands the
 * controls to setUpForm() and registers the action handler. loginThisUser2() checks the fields
 * locally and sends them, after which serverFeedback2() deals with an answer and onRequestFailed()
 * with the lack of one. A good answer goes into the app state first, then into the settings store,
 * and half a second later the navigator is asked for the MainScreen. The other outcomes end in a
 * popup message and leave the user on the form.
 */
#include "account/loginscreen.h"

#include "account/emailaddress.h"
#include "account/fieldlimits.h"
#include "account/formlayout.h"
#include "account/formtexts.h"
#include "account/logging.h"
#include "controls/appstate.h"
#include "controls/navigator.h"
#include "service/serviceclient.h"
#include "store/settingsstore.h"

#include <QTimer>

LoginScreen::LoginScreen(Navigator& navigator, AppState& state, Store& store,
    const ServiceClient& service, Browser& browser, QObject* parent)
    : FormScreen(QStringLiteral("LoginScreen"), navigator, state, store, service, parent)
    , email_txt2(make<TextInput>(QStringLiteral("email_txt2")))
    , passwd_txt2(make<TextInput>(QStringLiteral("passwd_txt2"), true))
    , btn_loginLogin(make(QStringLiteral("btn_loginLogin")))
    , btn_loginBack(make(QStringLiteral("btn_loginBack")))
    , htm_forgotPasswd(make<RichText>(QStringLiteral("htm_forgotPasswd")))
    , statusBg_login(make(QStringLiteral("statusBg_login")))
    , preloader1(make(QStringLiteral("preloader1")))
    , txt_mc1(make(QStringLiteral("txt_mc1")))
    , txt_logging_in(make(QStringLiteral("txt_logging_in")))
    , msg_LoginError1(make(QStringLiteral("msg_LoginError1")))
    , msg_LoginError2(make(QStringLiteral("msg_LoginError2")))
    , msg_LoginError3(make(QStringLiteral("msg_LoginError3")))
    , msg_LoginError4(make(QStringLiteral("msg_LoginError4")))
    , msg_loginUnreachable(make(QStringLiteral("msg_loginUnreachable")))
    , btn_loginOK(make(QStringLiteral("btn_loginOK")))
{
    // The action button is tied to its code by name: the string given here as actionHandler has to
    // stay equal to the one registered in m_handlers further down.
    setUpForm({ .fields = { email_txt2, passwd_txt2 },
                  .action = btn_loginLogin,
                  .actionHandler = QStringLiteral("loginThisUser2"),
                  .back = btn_loginBack,
                  .backHandler = QStringLiteral("onButtonClickGoBack"),
                  .links = htm_forgotPasswd,
                  .background = statusBg_login,
                  .spinner = preloader1,
                  .busyText = txt_logging_in,
                  .messages = { msg_LoginError1, msg_LoginError2, msg_LoginError3, msg_LoginError4,
                      msg_loginUnreachable },
                  .ok = btn_loginOK,
                  .okHandler = QStringLiteral("onButtonClickOK") },
        browser);
    btn_loginLogin->setText(QStringLiteral("Log in"));
    txt_logging_in->setText(QStringLiteral("Logging in..."));
    msg_LoginError1->setText(QStringLiteral("Enter valid email address"));
    msg_LoginError2->setText(QStringLiteral("Enter password"));
    msg_LoginError3->setText(QStringLiteral("Invalid email or password"));
    msg_LoginError4->setText(QStringLiteral("Enter email address"));
    msg_loginUnreachable->setText(FormTexts::Unreachable);

    // These limits are the constants the SignupScreen uses too, so an address or password that
    // fitted there also fits here.
    email_txt2->setMaxBytes(FieldLimits::EmailBytes);
    passwd_txt2->setMaxBytes(FieldLimits::PasswordBytes);
    email_txt2->moveTo(FormLayout::FieldX, 190);
    passwd_txt2->moveTo(FormLayout::FieldX, 296);
    btn_loginLogin->moveTo(FormLayout::ActionX, 420);
    htm_forgotPasswd->moveTo(FormLayout::FieldX, 540);

    m_handlers.add(QStringLiteral("loginThisUser2"), [this] { loginThisUser2(); });
    htm_forgotPasswd->setText(FormTexts::forgotPasswd(service.addresses().webSiteBaseUrl));
}

LoginScreen::~LoginScreen() = default;

void LoginScreen::loginThisUser2()
{
    // The checks stop at the first failure, so one message shows and nothing is sent. Emptiness is
    // tested before validateEmail() because it has its own text: with both fields blank the user
    // sees msg_LoginError4, not msg_LoginError1 or msg_LoginError2.
    const QString email = email_txt2->text();
    if (email.isEmpty()) {
        popup().showMessage(msg_LoginError4);
        return;
    }
    if (!validateEmail(email)) {
        popup().showMessage(msg_LoginError1);
        return;
    }
    if (passwd_txt2->text().isEmpty()) {
        popup().showMessage(msg_LoginError2);
        return;
    }
    // Raised before send(), so the busy panel cannot cover a message put up by one of the
    // callbacks.
    popup().showBusy();
    m_service.send({ QStringLiteral("/login/"),
        { { QStringLiteral("email"), email }, { QStringLiteral("passwd"), passwd_txt2->text() } },
        this, [this](const FormAnswer& answer) { serverFeedback2(answer); }, {},
        [this] { onRequestFailed(); } });
}

void LoginScreen::serverFeedback2(const FormAnswer& answer)
{
    unfocusFields();
    const auto result = answer.value(QStringLiteral("resultMsg"));
    const QString uid = answer.text(QStringLiteral("uid"));
    // Both halves are needed, as the uid identifies the account from here on. LOGIN_VALID with an
    // empty uid matches neither this branch nor the next; it is logged in the last one and shown
    // as unreachable, with nothing stored.
    if (result == QStringLiteral("LOGIN_VALID") && !uid.isEmpty()) {
        // A send on the MainScreen before its store read returns goes out under this id.
        m_state.setThisSenderUID(uid);
        SettingsStore::Rows rows;
        // These four rows keep the names the answer uses. The email is taken from the form
        // instead, which makes five rows in all.
        for (const auto* key : { "uid", "username", "rectime", "viewerpage" }) {
            const auto name = QString::fromLatin1(key);
            rows.append({ name, answer.text(name) });
        }
        rows.append({ QStringLiteral("email"), email_txt2->text() });
        m_settings->appendAccount(rows);
        // With this screen as its context, the timer is dropped if the screen is destroyed within
        // the 500 ms.
        QTimer::singleShot(500, this, [this] {
            popup().reset();
            m_navigator.goTo(ScreenId::Main);
        });
    } else if (result == QStringLiteral("LOGIN_INVALID")) {
        popup().showMessage(msg_LoginError3);
        email_txt2->setFocused(true);
    } else {
        // An answer without a resultMsg also ends here and is logged as (none).
        qCInfo(lcAccount).noquote()
            << "log-in answer not understood:" << result.value_or(QStringLiteral("(none)"));
        onRequestFailed();
    }
}

void LoginScreen::onRequestFailed()
{
    popup().showMessage(msg_loginUnreachable);
}
