#include "app/shell.h"
#include "platform/appevents.h"
#include "platform/browser.h"
#include "platform/desktopcameraapp.h"
#include "platform/desktopcameras.h"
#include "platform/filechooser.h"
#include "platform/folders.h"
#include "platform/sharesheet.h"
#include "service/addresses.h"
#include "service/serviceclient.h"
#include "store/store.h"

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>
#include <QUrl>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Pelumo"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Pelumo"));

    DesktopFolders folders;
    DesktopAppEvents appEvents;
    DesktopBrowser browser;
    QNetworkAccessManager network;
    const ServiceClient service(network, Addresses::fromBuild());
    Store store(folders.privateStorage());

    DesktopCameras cameras;
    DesktopCameraApp cameraApp(folders, cameras);

    DesktopShareSheet shareSheet(browser);
    DesktopFileChooser fileChooser;

    Shell shell({ store, service, appEvents, browser, cameras, cameraApp, folders, shareSheet,
        fileChooser });
    shell.start();

    QQmlApplicationEngine engine;
    engine.setInitialProperties({ { QStringLiteral("shell"), QVariant::fromValue(&shell) },
        { QStringLiteral("cameraApp"), QVariant::fromValue<QObject*>(&cameraApp) },
        { QStringLiteral("shareSheet"), QVariant::fromValue<QObject*>(&shareSheet) },
        { QStringLiteral("fileChooser"), QVariant::fromValue<QObject*>(&fileChooser) } });
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Pelumo/Main.qml")));

    return QGuiApplication::exec();
}
