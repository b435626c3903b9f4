#pragma once

#include <QObject>
#include <optional>

class AppState;
class Handlers;
class MainControls;
class Navigator;
class SettingsStore;
struct MainHooks;
struct MainState;

// The prefs page: who is logged in, the version, and log-out.
class PrefsPage : public QObject
{
    Q_OBJECT

public:
    PrefsPage(MainControls& controls, MainState& state, AppState& app, SettingsStore& settings,
        MainHooks& hooks, Navigator& navigator, Handlers& handlers, QObject* parent = nullptr);

    // The stored user name has been read: makes the account labels, sets the sender.
    void onSelectedName1(const std::optional<QString>& name);
    void onBtnClickPrefs2();
    void onBtnClickLogout();

private:
    MainControls& m_c;
    MainState& m_s;
    AppState& m_app;
    SettingsStore& m_settings;
    MainHooks& m_hooks;
    Navigator& m_navigator;
};
