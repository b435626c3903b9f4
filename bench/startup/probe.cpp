// startup-probe [--bare]
// Starts the app as main.cpp does (with a store in a fresh temporary folder) and exits
// after the first frame that shows the HomeScreen with its buttons. With --bare it
// shows a plain Qt Quick window with one text item instead, as the yardstick.
// Prints the milliseconds from main() to that frame.

#include "app/homescreen.h"
#include "app/shell.h"
#include "platform/appevents.h"
#include "platform/browser.h"
#include "platform/desktopcameraapp.h"
#include "platform/desktopcameras.h"
#include "platform/filechooser.h"
#include "platform/sharesheet.h"
#include "service/addresses.h"
#include "service/serviceclient.h"
#include "store/store.h"
#include "support/fakeplatform.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {

void exitAfterFrame(QQuickWindow* window, const QElapsedTimer& clock, std::function<bool()> ready)
{
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [&clock, ready, done = false]() mutable {
            if (done || !ready())
                return;
            done = true;
            std::printf("first frame after %lld ms\n", static_cast<long long>(clock.elapsed()));
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        });
}

} // namespace

int main(int argc, char* argv[])
{
    QElapsedTimer clock;
    clock.start();
    QGuiApplication app(argc, argv);
    const bool bare = argc > 1 && std::strcmp(argv[1], "--bare") == 0;

    if (bare) {
        QQmlApplicationEngine engine;
        engine.loadData("import QtQuick\nWindow { width: 480; height: 800; visible: true; "
                        "Text { text: \"Pelumo\" } }");
        exitAfterFrame(
            qobject_cast<QQuickWindow*>(engine.rootObjects().first()), clock, [] { return true; });
        return QGuiApplication::exec();
    }

    TempFolders folders;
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
    QQmlApplicationEngine engine; // goes before the shell: nothing shown outlives its screen
    engine.setInitialProperties({ { QStringLiteral("shell"), QVariant::fromValue(&shell) },
        { QStringLiteral("cameraApp"), QVariant::fromValue<QObject*>(&cameraApp) },
        { QStringLiteral("shareSheet"), QVariant::fromValue<QObject*>(&shareSheet) },
        { QStringLiteral("fileChooser"), QVariant::fromValue<QObject*>(&fileChooser) } });
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Pelumo/Main.qml")));
    exitAfterFrame(qobject_cast<QQuickWindow*>(engine.rootObjects().first()), clock, [&shell] {
        const auto* home = qobject_cast<HomeScreen*>(shell.screen());
        return home && home->btn_homeLogin->shown();
    });
    return QGuiApplication::exec();
}
