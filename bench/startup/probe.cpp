// startup-probe
// Starts the app as main.cpp does (with a store in a fresh temporary folder) and exits
// after the first frame that shows the HomeScreen with its buttons and every picture
// loaded. Prints the milliseconds from main() to that frame. Its yardstick is
// startup-barewindow.

#include "app/desktopapp.h"
#include "app/homescreen.h"
#include "platform/appevents.h"
#include "platform/heaps.h"
#include "service/addresses.h"
#include "support/fakeplatform.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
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
            // The wall clock too, so the caller can time from the process's start.
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            std::printf("first frame after %lld ms, at %lld ns\n",
                static_cast<long long>(clock.elapsed()),
                static_cast<long long>(std::chrono::nanoseconds(now).count()));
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
    shareHeapsAcrossThreads();
    QGuiApplication app(argc, argv);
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
