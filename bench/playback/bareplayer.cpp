// playback-bareplayer URL
// The yardstick of the app's play start, sharing none of its code: a bare QMediaPlayer
// with a sound output, showing into the VideoOutput of a plain Qt Quick window of the
// app's size. Prints the milliseconds from building the player to the first frame the
// window swaps after the picture reached the output, for a first player (which loads the
// media backend) and for a second one built after it has gone, as a player is built in
// a process that has played before; then exits.

#include <QAudioOutput>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <atomic>
#include <cstdio>

namespace {

const char* const Scene = R"(
import QtQuick
import QtMultimedia
Window {
    width: 480; height: 800; visible: true; color: "black"
    VideoOutput { x: 60; y: 120; width: 360; height: 240 }
}
)";

// Builds a player, plays `source` into `output` and returns the milliseconds to the first
// swapped frame that holds a picture, or -1 on an error or after two minutes.
double firstShownMs(const QUrl& source, QQuickWindow& window, QObject& output)
{
    QElapsedTimer clock;
    clock.start();
    std::atomic<bool> pictureIn = false;
    std::atomic<qint64> shownAtNs = -1;
    QEventLoop loop;
    const auto swapped = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [&] {
            if (pictureIn && shownAtNs < 0) {
                shownAtNs = clock.nsecsElapsed();
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            }
        },
        Qt::DirectConnection);
    double ms = -1;
    {
        QMediaPlayer player;
        QAudioOutput audio;
        player.setAudioOutput(&audio);
        player.setVideoOutput(&output);
        QObject::connect(player.videoSink(), &QVideoSink::videoFrameChanged, &loop,
            [&](const QVideoFrame& frame) {
                if (frame.isValid())
                    pictureIn = true;
            });
        QObject::connect(
            &player, &QMediaPlayer::errorOccurred, &loop, [&](auto, const QString& why) {
                std::fprintf(stderr, "playback-bareplayer: %s\n", qPrintable(why));
                loop.quit();
            });
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        player.setSource(source);
        player.play();
        loop.exec();
        if (shownAtNs >= 0)
            ms = double(shownAtNs) / 1e6;
    }
    QObject::disconnect(swapped);
    return ms;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: playback-bareplayer URL\n");
        return 2;
    }
    const QUrl source(QString::fromLocal8Bit(argv[1]));
    QQmlApplicationEngine engine;
    engine.loadData(Scene);
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    const auto items = window->contentItem()->childItems();
    if (items.isEmpty())
        return 1;
    QQuickItem* output = items.first();

    const double cold = firstShownMs(source, *window, *output);
    const double warm = cold < 0 ? -1 : firstShownMs(source, *window, *output);
    if (warm < 0)
        return 1;
    std::printf("first player: first frame shown after %.1f ms\n", cold);
    std::printf("first frame after %.1f ms\n", warm);
    return 0;
}
