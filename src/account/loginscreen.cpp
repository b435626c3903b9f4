#include "account/loginscreen.h"

#include "account/emailaddress.h"
#include "account/formlayout.h"
#include "account/formtexts.h"
#include "controls/appstate.h"
#include "controls/navigator.h"
#include "platform/browser.h"
#include "service/serviceclient.h"
#include "store/settingsstore.h"

#include <QTimer>

LoginScreen::LoginScreen(Navigator& navigator, AppState& state, Store& store,
    const ServiceClient& service, Browser& browser, QObject* parent)
    : Screen(QStringLiteral("LoginScreen"), parent)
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
    , m_navigator(navigator)
    , m_state(state)
    , m_service(service)
    , m_settings(std::make_unique<SettingsStore>(store))
    , m_popup(statusBg_login, preloader1, txt_logging_in,
          { msg_LoginError1, msg_LoginError2, msg_LoginError3, msg_LoginError4,
              msg_loginUnreachable },
          btn_loginOK, btn_loginLogin)
{
    btn_loginLogin->setText(QStringLiteral("Log in"));
    btn_loginBack->setText(QStringLiteral("Back"));
    btn_loginOK->setText(QStringLiteral("OK"));
    txt_logging_in->setText(QStringLiteral("Logging in..."));
    msg_LoginError1->setText(QStringLiteral("Enter valid email address"));
    msg_LoginError2->setText(QStringLiteral("Enter password"));
    msg_LoginError3->setText(QStringLiteral("Invalid email or password"));
    msg_LoginError4->setText(QStringLiteral("Enter email address"));
    msg_loginUnreachable->setText(FormTexts::Unreachable);

    btn_loginBack->moveTo(FormLayout::BackX, FormLayout::BackY);
    email_txt2->moveTo(FormLayout::FieldX, 190);
    passwd_txt2->moveTo(FormLayout::FieldX, 296);
    btn_loginLogin->moveTo(FormLayout::ActionX, 420);
    htm_forgotPasswd->moveTo(FormLayout::FieldX, 540);
    FormLayout::placePopup(statusBg_login, preloader1, txt_logging_in, btn_loginOK,
        { msg_LoginError1, msg_LoginError2, msg_LoginError3, msg_LoginError4,
            msg_loginUnreachable });

    htm_forgotPasswd->setLinkHandler([&browser](const QUrl& url) { browser.open(url); });

    m_handlers.add(QStringLiteral("loginThisUser2"), [this] { loginThisUser2(); });
    m_handlers.add(QStringLiteral("onButtonClickOK"), [this] { onButtonClickOK(); });
    m_handlers.add(QStringLiteral("onButtonClickGoBack"), [this] { onButtonClickGoBack(); });
    htm_forgotPasswd->setText(FormTexts::forgotPasswd(service.addresses().webSiteBaseUrl));
}

LoginScreen::~LoginScreen() = default;

void LoginScreen::enter()
{
    m_popup.reset();
    btn_loginOK->wire(QStringLiteral("onButtonClickOK"));
    btn_loginBack->wire(QStringLiteral("onButtonClickGoBack"));
    btn_loginLogin->wire(QStringLiteral("loginThisUser2"));
    for (auto* input : { email_txt2, passwd_txt2 })
        input->setEnabled(true);
    resetLoginFields2();
    htm_forgotPasswd->show();
}

void LoginScreen::resetLoginFields2()
{
    email_txt2->setText({});
    passwd_txt2->setText({});
}

void LoginScreen::loginThisUser2()
{
    const QString email = email_txt2->text();
    if (email.isEmpty()) {
        m_popup.showMessage(msg_LoginError4);
        return;
    }
    if (!validateEmail(email)) {
        m_popup.showMessage(msg_LoginError1);
        return;
    }
    if (passwd_txt2->text().isEmpty()) {
        m_popup.showMessage(msg_LoginError2);
        return;
    }
    m_popup.showBusy();
    m_service.send({ QStringLiteral("/login/"),
        { { QStringLiteral("email"), email }, { QStringLiteral("passwd"), passwd_txt2->text() } },
        this, [this](const FormAnswer& answer) { serverFeedback2(answer); }, {},
        [this] { onRequestFailed(); } });
}

void LoginScreen::serverFeedback2(const FormAnswer& answer)
{
    handlerFunction();
    const auto result = answer.value(QStringLiteral("resultMsg"));
    const QString uid = answer.text(QStringLiteral("uid"));
    if (result == QStringLiteral("LOGIN_VALID") && !uid.isEmpty()) {
        // A send on the MainScreen before its store read returns goes out under this id.
        m_state.setThisSenderUID(uid);
        SettingsStore::Rows rows;
        for (const auto* key : { "uid", "username", "rectime", "viewerpage" }) {
            const auto name = QString::fromLatin1(key);
            rows.append({ name, answer.text(name) });
        }
        rows.append({ QStringLiteral("email"), email_txt2->text() });
        m_settings->appendAccount(rows);
        QTimer::singleShot(500, this, [this] {
            m_popup.reset();
            m_navigator.goTo(ScreenId::Main);
        });
    } else if (result == QStringLiteral("LOGIN_INVALID")) {
        m_popup.showMessage(msg_LoginError3);
        email_txt2->setFocused(true);
    } else {
        onRequestFailed();
    }
}

void LoginScreen::onRequestFailed()
{
    m_popup.showMessage(msg_loginUnreachable);
}

void LoginScreen::onButtonClickOK()
{
    m_popup.close();
}

void LoginScreen::onButtonClickGoBack()
{
    m_navigator.goTo(ScreenId::Home);
}

void LoginScreen::handlerFunction()
{
    for (auto* input : { email_txt2, passwd_txt2 })
        input->setFocused(false);
}
