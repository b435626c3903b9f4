/*
 * Puts the desktop app together and brings up its window. The constructor passes the platform
 * objects, store and service client to the shell; start() enters the first screen, then loads the
 * view on top of it.
 */
#include "app/desktopapp.h"

#include "app/maskedfieldaccessible.h"
#include "app/viewfont.h"
#include "platform/folders.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QUrl>

DesktopApp::DesktopApp(Folders& folders, AppEvents& appEvents, const Addresses& addresses)
    : m_service(m_network, addresses)
    , m_store(folders.privateStorage())
    , m_cameraApp(folders, m_cameras)
    , m_shareSheet(m_browser)
    , m_shell({ m_store, m_service, appEvents, m_browser, m_cameras, m_cameraApp, folders,
          m_shareSheet, m_fileChooser, m_playerThreads })
{ }

void DesktopApp::start()
{
    // Comes before the load, so the view finds a current screen when it first reads the shell.
    m_shell.start();
    m_engine.setInitialProperties({ { QStringLiteral("shell"), QVariant::fromValue(&m_shell) },
        { QStringLiteral("cameraApp"), QVariant::fromValue<QObject*>(&m_cameraApp) },
        { QStringLiteral("shareSheet"), QVariant::fromValue<QObject*>(&m_shareSheet) },
        { QStringLiteral("fileChooser"), QVariant::fromValue<QObject*>(&m_fileChooser) } });
    // Connected before load() so that a failure there is caught. It is queued because exit() has
    // no effect until the event loop runs.
    QObject::connect(
        &m_engine, &QQmlApplicationEngine::objectCreationFailed, qApp,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    installViewFont();
    // By the module's resource path: loading by module and type name needs Qt 6.5.
    m_engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Pelumo/Main.qml")));
    installMaskedFieldAccessible();
}

// Null before start(), after a failed load, or when the root object is not a window.
QQuickWindow* DesktopApp::window() const
{
    const auto roots = m_engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
}
