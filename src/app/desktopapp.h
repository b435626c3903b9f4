#pragma once

#include "app/shell.h"
#include "platform/browser.h"
#include "platform/desktopcameraapp.h"
#include "platform/desktopcameras.h"
#include "platform/filechooser.h"
#include "platform/playerthreads.h"
#include "platform/sharesheet.h"
#include "service/serviceclient.h"
#include "store/store.h"

#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>

class AppEvents;
class Folders;
class QQuickWindow;

// The whole app as main() runs it: the desktop platform, the store, the service client,
// the shell and the view. Folders, application events and addresses come from outside,
// so a test or a benchmark can run the real thing beside its own folders and service.
// The executable must link the `qml` and `assets` libraries, which hold the view.
class DesktopApp
{
public:
    DesktopApp(Folders& folders, AppEvents& appEvents, const Addresses& addresses);

    // Enters the HomeScreen and shows the window.
    void start();

    [[nodiscard]] Shell& shell() { return m_shell; }
    [[nodiscard]] DesktopCameraApp& cameraApp() { return m_cameraApp; }
    [[nodiscard]] DesktopShareSheet& shareSheet() { return m_shareSheet; }
    [[nodiscard]] DesktopFileChooser& fileChooser() { return m_fileChooser; }
    [[nodiscard]] QQuickWindow* window() const;

private:
    DesktopBrowser m_browser;
    QNetworkAccessManager m_network;
    ServiceClient m_service;
    Store m_store;
    DesktopCameras m_cameras;
    DesktopCameraApp m_cameraApp;
    DesktopShareSheet m_shareSheet;
    DesktopFileChooser m_fileChooser;
    // Before the shell, so every player has gone when the pool stops its threads.
    PlayerThreads m_playerThreads;
    Shell m_shell;
    QQmlApplicationEngine m_engine; // last, so the view goes before what it shows
};
