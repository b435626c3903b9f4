#pragma once

#include "controls/appstate.h"
#include "controls/navigator.h"
#include "controls/screen.h"

#include <QObject>
#include <memory>
#include <optional>

class AppEvents;
class Browser;
class CameraApp;
class Cameras;
class FileChooser;
class Folders;
class PlayerThreads;
class ServiceClient;
class ShareSheet;
class Store;

// Owns the one current screen and the app-wide state, and makes every change of screen.
class Shell : public QObject, public Navigator
{
    Q_OBJECT
    Q_PROPERTY(Screen* screen READ screen NOTIFY screenChanged)
    Q_PROPERTY(QString screenName READ screenName NOTIFY screenChanged)
    Q_PROPERTY(AppState* state READ state CONSTANT)

public:
    // What the shell hands on to the screens it builds.
    struct Services
    {
        Store& store;
        const ServiceClient& service;
        AppEvents& appEvents;
        Browser& browser;
        Cameras& cameras;
        CameraApp& cameraApp;
        Folders& folders;
        ShareSheet& shareSheet;
        FileChooser& fileChooser;
        PlayerThreads& playerThreads;
    };

    explicit Shell(Services services, QObject* parent = nullptr);
    ~Shell() override;

    // Enters the HomeScreen, which runs the start-up sequence.
    void start();

    [[nodiscard]] Screen* screen() const { return m_screen.get(); }
    [[nodiscard]] QString screenName() const;
    [[nodiscard]] AppState* state() { return &m_state; }

    // The change happens on the next turn of the event loop, once the handler that
    // asked for it has returned; the first request made by a screen wins.
    void goTo(ScreenId screen) override;
    void endApp() override;

signals:
    void screenChanged();

private:
    void switchTo(ScreenId id);
    [[nodiscard]] std::unique_ptr<Screen> build(ScreenId id);

    Services m_services;
    AppState m_state;
    std::unique_ptr<Screen> m_screen;
    std::optional<ScreenId> m_pending;
};
