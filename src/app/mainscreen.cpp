#include "app/mainscreen.h"

#include "controls/appstate.h"
#include "platform/appevents.h"
#include "service/addresses.h"
#include "store/settingsstore.h"
#include "store/store.h"

namespace {
const auto SubjectPrefix = QStringLiteral("New video msg from ");
}

MainScreen::MainScreen(AppState& state, Store& store, const Addresses& addresses,
    AppEvents& appEvents, QObject* parent)
    : Screen(QStringLiteral("MainScreen"), parent)
    , m_state(state)
    , m_addresses(addresses)
    , m_appEvents(appEvents)
    , m_settings(std::make_unique<SettingsStore>(store))
{ }

MainScreen::~MainScreen() = default;

void MainScreen::enter()
{
    m_state.setShutdownApp(0);
    m_state.setSharePressed(0);
    m_shareSubject = SubjectPrefix + m_state.thisSenderName();
    m_viewerpage = m_addresses.webSiteBaseUrl + QStringLiteral("/s/");
    emit stateChanged();

    initData();
    registerAppEvents();
}

void MainScreen::initData()
{
    // selectSenderUID1cc, selectSenderName1, selectSenderViewerpage1: issued in this
    // order, each applied when it arrives; a missing row keeps the entry value.
    m_settings->selectFirstValue(QStringLiteral("uid"), this, [this](const auto& uid) {
        if (uid)
            m_state.setThisSenderUID(*uid);
    });
    m_settings->selectFirstValue(QStringLiteral("username"), this, [this](const auto& name) {
        if (name)
            onSelectedName1(*name);
    });
    m_settings->selectFirstValue(QStringLiteral("viewerpage"), this, [this](const auto& page) {
        if (page) {
            m_viewerpage = *page;
            emit stateChanged();
        }
    });
}

void MainScreen::onSelectedName1(const QString& name)
{
    m_state.setThisSenderName(name);
    m_shareSubject = SubjectPrefix + name;
    emit stateChanged();
}

void MainScreen::registerAppEvents()
{
    // Exiting, losing and regaining focus need nothing of this screen; only keys count.
    connect(&m_appEvents, &AppEvents::keyDown, this, &MainScreen::handleKeyDown);
}

void MainScreen::handleKeyDown()
{
    m_state.setShutdownApp(m_state.sharePressed() == 0 ? 1 : 0);
}
