/*
 * Builds each screen on demand and swaps it for the current one. start() switches directly, while
 * goTo() only records the target and leaves switchTo() to the event loop, so a screen is not
 * destroyed inside its own handler.
 */
#include "app/shell.h"

#include "account/loginscreen.h"
#include "account/signupscreen.h"
#include "app/homescreen.h"
#include "app/mainscreen.h"
#include "platform/appevents.h"
#include "service/serviceclient.h"

Shell::Shell(Services services, QObject* parent)
    : QObject(parent)
    , m_services(services)
{ }

Shell::~Shell() = default;

void Shell::start()
{
    switchTo(ScreenId::Home);
}

QString Shell::screenName() const
{
    return m_screen ? m_screen->screenName() : QString();
}

void Shell::goTo(ScreenId screen)
{
    if (m_pending)
        return;
    m_pending = screen;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The request is cleared before the switch because enter() on the new screen may call
            // goTo() itself; with m_pending still set, that call would be ignored.
            const auto target = *m_pending;
            m_pending.reset();
            switchTo(target);
        },
        Qt::QueuedConnection);
}

void Shell::endApp()
{
    m_services.appEvents.quit();
}

void Shell::switchTo(ScreenId id)
{
    // The view moves to the new screen before the old one dies, so nothing it shows
    // reads a dead control; the old screen's timers and pending answers die with it.
    auto next = build(id);
    auto old = std::exchange(m_screen, std::move(next));
    emit screenChanged();
    old.reset();
    // Runs last, when the old screen is gone and the view already shows the new one.
    m_screen->enter();
}

std::unique_ptr<Screen> Shell::build(ScreenId id)
{
    auto& s = m_services;
    switch (id) {
    case ScreenId::Home:
        return std::make_unique<HomeScreen>(*this, m_state, s.store, s.service);
    case ScreenId::Login:
        return std::make_unique<LoginScreen>(*this, m_state, s.store, s.service, s.browser);
    case ScreenId::Signup:
        return std::make_unique<SignupScreen>(*this, m_state, s.store, s.service, s.browser);
    case ScreenId::Main:
        // Positional, so the order must match MainScreen::Services.
        return std::make_unique<MainScreen>(MainScreen::Services { *this, m_state, s.store,
            s.service.addresses(), s.service, s.appEvents, s.cameras, s.cameraApp, s.folders,
            s.shareSheet, s.fileChooser, s.browser, s.playerThreads });
    }
    Q_UNREACHABLE();
}
