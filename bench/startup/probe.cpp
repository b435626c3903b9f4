// startup-probe [--bare]
// Starts the app as main.cpp does (with a store in a fresh temporary folder) and exits
// after the first frame that shows the HomeScreen with its buttons. With --bare it
// shows a plain Qt Quick window with one text item instead, as the yardstick.
// Prints the milliseconds from main() to that frame.

#include "app/desktopapp.h"
#include "app/homescreen.h"
#include "platform/appevents.h"
#include "service/addresses.h"
#include "support/fakeplatform.h"

#include <QElapsedTimer>
#include <QGuiApplication>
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
    DesktopApp pelumo(folders, appEvents, Addresses::fromBuild());
    pelumo.start();
    exitAfterFrame(pelumo.window(), clock, [&pelumo] {
        const auto* home = qobject_cast<HomeScreen*>(pelumo.shell().screen());
        return home && home->btn_homeLogin->shown();
    });
    return QGuiApplication::exec();
}
