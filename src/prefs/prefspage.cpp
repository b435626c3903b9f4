/*
 * Fills in the account lines, lays out the prefs page and logs the user out. The constructor
 * registers two handlers by name, and onBtnClickPrefs2() wires buttons to those same names, so the
 * strings must agree in both places. The account lines are set apart from the page, by
 * onSelectedName1(), once the stored name is known.
 */
#include "prefs/prefspage.h"

#include "controls/appstate.h"
#include "controls/grouphelpers.h"
#include "controls/handlers.h"
#include "controls/maincontrols.h"
#include "controls/mainhooks.h"
#include "controls/mainstate.h"
#include "controls/navigator.h"
#include "prefs/logging.h"
#include "store/settingsstore.h"

PrefsPage::PrefsPage(MainControls& controls, MainState& state, AppState& app,
    SettingsStore& settings, MainHooks& hooks, Navigator& navigator, Handlers& handlers,
    QObject* parent)
    : QObject(parent)
    , m_c(controls)
    , m_s(state)
    , m_app(app)
    , m_settings(settings)
    , m_hooks(hooks)
    , m_navigator(navigator)
{
    handlers.add(QStringLiteral("onBtnClickPrefs2"), [this] { onBtnClickPrefs2(); });
    handlers.add(QStringLiteral("onBtnClickLogout"), [this] { onBtnClickLogout(); });
}

void PrefsPage::onSelectedName1(const std::optional<QString>& name)
{
    // With no name only the label changes: the sender name and the share subject keep what they
    // held.
    if (name) {
        m_app.setThisSenderName(*name);
        m_s.shareSubject = QStringLiteral("New video msg from ") + *name;
        m_c.usernameHolder->setText(QStringLiteral("Logged in as: ") + *name);
    } else {
        m_c.usernameHolder->setText(QStringLiteral("Logged in as: Nobody"));
    }
    // Outside the branch, so the version shows whether or not there is a name.
    m_c.versionHolder->setText(QStringLiteral("Version: ") + m_s.thisVersion);
    setAccountLinesOpaque(m_c, false);
    showAll({ m_c.usernameHolder, m_c.versionHolder });
}

void PrefsPage::onBtnClickPrefs2()
{
    MainHooks::call(m_hooks.closeLocalPlayer);
    enterPage(m_c, m_s, m_hooks, Page::Prefs);
    for (auto label : { MainControls::Label::Caption, MainControls::Label::ViewCount,
             MainControls::Label::Advert })
        m_c.removeLabel(label);
    m_c.previewBack->hide();

    buttonsOffPreviewPage(m_c);
    buttonsOffViewfinder(m_c);

    m_c.splashBg3->show();
    m_c.topBlackBarPrefs->show();
    showWired(m_c.topmenuRecord, QStringLiteral("onTopRecordButton"));
    showWired(m_c.topmenuView, QStringLiteral("onTopViewButton"));
    showWired(m_c.topmenuSettings, QStringLiteral("onBtnClickPrefs2"));
    showWired(m_c.btn_mainLogout, QStringLiteral("onBtnClickLogout"));

    // The log-out failure message is among these, so one left from an earlier visit does not greet
    // the user.
    hideAll({ m_c.videoPreview, m_c.topBlackBarPrefs2, m_c.previewBack, m_c.previewBack2,
        m_c.btnSharephone, m_c.btnSharecloud, m_c.novideosaved2, m_c.msg_logoutFailed,
        m_c.msg_noCamera });
}

void PrefsPage::onBtnClickLogout()
{
    // Cleared before the new attempt, so that a message seen afterwards belongs to this one.
    m_c.msg_logoutFailed->hide();
    // The outcome is known only inside the callback, so neither quitting nor the message can move
    // out of it.
    m_settings.deleteAccountKeys(this, [this](bool removed) {
        // Quitting as if logged out while the account stays would be a lie.
        if (removed) {
            m_navigator.endApp();
        } else {
            qCInfo(lcPrefs) << "log-out failed: the account is still stored";
            m_c.msg_logoutFailed->show();
        }
    });
}
