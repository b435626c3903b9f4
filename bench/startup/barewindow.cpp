// startup-barewindow
// The yardstick of the app's start-up, sharing none of its code: a plain Qt Quick window
// of the app's size (480x800) with a picture over the whole window, a vector picture and
// a line of text, built from its own QML and its own pictures. Exits right after the
// first frame that shows both pictures loaded, and prints the milliseconds from main() to
// that frame, as the app's start-up probe does.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

const char* const Scene = R"(
import QtQuick
Window {
    width: 480; height: 800; visible: true; color: "black"
    Image {
        objectName: "picture"
        anchors.fill: parent
        source: "qrc:/bare/background.png"
        sourceSize.width: 480; sourceSize.height: 800
        asynchronous: true
    }
    Image {
        objectName: "picture"
        x: 140; y: 150; width: 200; height: 180
        source: "qrc:/bare/badge.svg"
        sourceSize.width: 200; sourceSize.height: 180
        asynchronous: true
    }
    Text { anchors.horizontalCenter: parent.horizontalCenter; y: 350; text: "Hello"; color: "white"; font.pixelSize: 64 }
}
)";

// Whether every picture of the scene is loaded (Image.Ready), at least one being there.
bool picturesReady(const QQuickItem* root)
{
    constexpr int Ready = 1;
    int pictures = 0;
    for (const auto* item : root->childItems()) {
        if (item->objectName() != u"picture")
            continue;
        if (item->property("status").toInt() != Ready)
            return false;
        ++pictures;
    }
    return pictures > 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QElapsedTimer clock;
    clock.start();
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(Scene);
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());

    // Judged while the scene is synchronised (the event thread waits meanwhile); the frame
    // counted is the next one swapped, which holds what was judged. Both come on the
    // render thread, one frame at a time.
    enum class Stage { Waiting, Synced, Counted };
    auto stage = std::make_shared<Stage>(Stage::Waiting);
    QObject::connect(
        window, &QQuickWindow::afterSynchronizing, window,
        [window, stage] {
            if (*stage == Stage::Waiting && picturesReady(window->contentItem()))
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
    return QGuiApplication::exec();
}
