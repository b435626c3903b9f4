#pragma once

#include "controls/screen.h"

#include <optional>

class AppState;
class Navigator;
class ServiceClient;
class FormAnswer;
class SettingsStore;
class Store;

// The first screen: opens the store, looks for a stored account and either offers
// Log in and Sign up or checks the account with the service and opens the MainScreen.
class HomeScreen : public Screen
{
    Q_OBJECT
    Q_PROPERTY(Control* btn_homeLogin MEMBER btn_homeLogin CONSTANT)
    Q_PROPERTY(Control* btn_homeSignup MEMBER btn_homeSignup CONSTANT)
    Q_PROPERTY(Control* msg_storeError MEMBER msg_storeError CONSTANT)

public:
    HomeScreen(Navigator& navigator, AppState& state, Store& store, const ServiceClient& service,
        QObject* parent = nullptr);
    ~HomeScreen() override;

    void enter() override;

    Control* btn_homeLogin;
    Control* btn_homeSignup;
    // Shown instead of the buttons when the local store cannot be used.
    Control* msg_storeError;

    static const QString StoreErrorText;

private:
    void openDatabase00();
    void onSelected00(const std::optional<QString>& uid);
    void onSelectedUID1();
    void serverFeedback9(const FormAnswer& answer);
    void onLoaderError9();
    void onProgressStatus9(qint64 loaded, qint64 total);
    void onStoreFailed(const QString& error);

    Navigator& m_navigator;
    AppState& m_state;
    Store& m_store;
    const ServiceClient& m_service;
    std::unique_ptr<SettingsStore> m_settings;
};
