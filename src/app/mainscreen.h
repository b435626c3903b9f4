#pragma once

#include "controls/screen.h"

class AppEvents;
class AppState;
class SettingsStore;
class Store;
struct Addresses;

// Where a logged-in user works. Entered once per run; left only when the app ends.
class MainScreen : public Screen
{
    Q_OBJECT
    Q_PROPERTY(QString shareSubject READ shareSubject NOTIFY stateChanged)
    Q_PROPERTY(QString viewerpage READ viewerpage NOTIFY stateChanged)
    Q_PROPERTY(QString thisVersion READ thisVersion CONSTANT)

public:
    MainScreen(AppState& state, Store& store, const Addresses& addresses, AppEvents& appEvents,
        QObject* parent = nullptr);
    ~MainScreen() override;

    void enter() override;

    [[nodiscard]] QString shareSubject() const { return m_shareSubject; }
    [[nodiscard]] QString viewerpage() const { return m_viewerpage; }
    [[nodiscard]] QString thisVersion() const { return QStringLiteral("3.10"); }

    void handleKeyDown();

signals:
    void stateChanged();

private:
    void initData();
    void onSelectedName1(const QString& name);
    void registerAppEvents();

    AppState& m_state;
    const Addresses& m_addresses;
    AppEvents& m_appEvents;
    std::unique_ptr<SettingsStore> m_settings;
    QString m_shareSubject;
    QString m_viewerpage;
};
