/*
 * Decides at start-up which screen the user gets. enter() hides everything and opens the store;
 * the result arrives in callbacks that lead to the store error, to the two buttons, or to a check
 * of the stored uid. Once that check is sent, each of its outcomes ends at the MainScreen, and
 * only ACCT_VALID writes settings.
 */
#include "app/homescreen.h"

#include "app/logging.h"
#include "controls/appstate.h"
#include "controls/navigator.h"
#include "service/int32.h"
#include "service/serviceclient.h"
#include "store/settingsstore.h"
#include "store/store.h"

const QString HomeScreen::StoreErrorText
    = QStringLiteral("Pelumo cannot open its storage on this device.");

HomeScreen::HomeScreen(Navigator& navigator, AppState& state, Store& store,
    const ServiceClient& service, QObject* parent)
    : Screen(QStringLiteral("HomeScreen"), parent)
    , btn_homeLogin(make(QStringLiteral("btn_homeLogin")))
    , btn_homeSignup(make(QStringLiteral("btn_homeSignup")))
    , msg_storeError(make(QStringLiteral("msg_storeError")))
    , m_navigator(navigator)
    , m_state(state)
    , m_store(store)
    , m_service(service)
    , m_settings(std::make_unique<SettingsStore>(store))
{
    btn_homeLogin->setText(QStringLiteral("Log in"));
    btn_homeSignup->setText(QStringLiteral("Sign up"));
    msg_storeError->setText(StoreErrorText);
    btn_homeLogin->moveTo(90, 520);
    btn_homeSignup->moveTo(90, 612);
    msg_storeError->moveTo(40, 540);
    m_handlers.add(
        QStringLiteral("onButtonClickGoLogin"), [this] { m_navigator.goTo(ScreenId::Login); });
    m_handlers.add(
        QStringLiteral("onButtonClickGoSignup"), [this] { m_navigator.goTo(ScreenId::Signup); });
}

// Defined here because m_settings is a unique_ptr to a type the header only declares; deleting it
// needs the full SettingsStore.
HomeScreen::~HomeScreen() = default;

void HomeScreen::enter()
{
    m_state.setThisSenderName(QStringLiteral("a friend"));
    m_state.setLoginBtnOKFormat({ QStringLiteral("Arial"), 20, Qt::white, true, true });

    msg_storeError->hide();
    btn_homeSignup->hide();
    btn_homeLogin->hide();
    btn_homeSignup->wire(QStringLiteral("onButtonClickGoSignup"));
    btn_homeLogin->wire(QStringLiteral("onButtonClickGoLogin"));

    openDatabase00();
}

// The uid is looked up inside the callback because the store is not usable until it has opened. A
// failure to open and a failure to read both go to onStoreFailed.
void HomeScreen::openDatabase00()
{
    m_store.openStore(this, [this](const StoreResult& opened) {
        if (!opened.ok) {
            onStoreFailed(opened.error);
            return;
        }
        m_settings->selectFirstValue(
            QStringLiteral("uid"), this, [this](const auto& uid) { onSelected00(uid); },
            [this](const QString& error) { onStoreFailed(error); });
    });
}

void HomeScreen::onSelected00(const std::optional<QString>& uid)
{
    // No value means that no account is stored, which is a normal first run and not an error.
    if (!uid) {
        btn_homeSignup->show();
        btn_homeLogin->show();
        return;
    }
    m_state.setThisSenderUID(*uid);
    onSelectedUID1();
}

void HomeScreen::onSelectedUID1()
{
    m_service.send({ QStringLiteral("/chk2/"),
        { { QStringLiteral("uid"), toInt32Text(m_state.thisSenderUID()) } }, this,
        [this](const FormAnswer& answer) { serverFeedback9(answer); },
        [this](qint64 loaded, qint64 total) { onProgressStatus9(loaded, total); },
        [this] { onLoaderError9(); } });
}

void HomeScreen::serverFeedback9(const FormAnswer& answer)
{
    const auto result = answer.value(QStringLiteral("resultMsg"));
    if (result == QStringLiteral("ACCT_VALID")) {
        // saveAccountRecTime9, then saveAccountViewerpage9: appended in this order,
        // before the MainScreen's loads are issued.
        for (const auto& key : { QStringLiteral("rectime"), QStringLiteral("viewerpage") }) {
            // A key missing from the answer is skipped, so no empty value is written for it.
            if (const auto value = answer.value(key))
                m_settings->insertSetting(key, *value);
        }
    } else if (result != QStringLiteral("ACCT_INVALID")) {
        // ACCT_INVALID is a known outcome and is not logged; this warning covers a missing or
        // unfamiliar resultMsg.
        qCWarning(lcStartup)
            << "account check gave no known outcome; going on with the stored account";
    }
    m_navigator.goTo(ScreenId::Main);
}

void HomeScreen::onLoaderError9()
{
    m_navigator.goTo(ScreenId::Main);
}

void HomeScreen::onProgressStatus9(qint64, qint64) { }

void HomeScreen::onStoreFailed(const QString& error)
{
    qCCritical(lcStartup).noquote() << "cannot use the local store:" << error;
    // The buttons are still hidden from enter(), as both failure paths branch off before
    // onSelected00 could show them. The message's position, 540, lies among theirs, 520 and 612.
    msg_storeError->show();
}
