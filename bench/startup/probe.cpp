// startup-probe [--bare]
// Starts the app as main.cpp does (with a store in a fresh temporary folder) and exits
// after the first frame that shows the HomeScreen with its buttons and every picture
// loaded. With --bare it shows a plain Qt Quick window with one text item instead, as
// the yardstick. Prints the milliseconds from main() to that frame.

#include "app/desktopapp.h"
#include "app/homescreen.h"
#include "platform/appevents.h"
#include "service/addresses.h"
#include "support/fakeplatform.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Whether a picture under the item is still being loaded (Image.Loading).
bool loadingPicture(const QQuickItem* item)
{
    constexpr int Loading = 2;
    if (item->inherits("QQuickImageBase") && item->property("status").toInt() == Loading)
        return true;
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(), loadingPicture);
}

// The scene is judged as it is synchronised (the event thread waits meanwhile), and the
// frame counted is the first swapped from then on, which holds what was judged. Both
// signals come on the render thread, which syncs, renders and swaps one frame at a time.
void exitAfterFrame(QQuickWindow* window, const QElapsedTimer& clock, std::function<bool()> ready)
{
    enum class Stage { Waiting, Synced, Counted };
    auto stage = std::make_shared<Stage>(Stage::Waiting);
    QObject::connect(
        window, &QQuickWindow::afterSynchronizing, window,
        [window, ready, stage] {
            if (*stage == Stage::Waiting && ready() && !loadingPicture(window->contentItem()))
                *stage = Stage::Synced;
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&clock, stage] {
            if (*stage != Stage::Synced)
                return;
            *stage = Stage::Counted;
            std::printf("first frame after %lld ms\n", static_cast<long long>(clock.elapsed()));
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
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
