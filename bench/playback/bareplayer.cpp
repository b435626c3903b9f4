// playback-bareplayer URL
// The yardstick of the app's play start, sharing none of its code: a bare QMediaPlayer
// with a sound output and a video sink, built, given the URL and started. Prints the
// milliseconds from building the player to the first picture in its sink, for a first
// player (which loads the media backend) and for a second one built after it has gone,
// as a player is built in a process that has played before; then exits.

#include <QAudioOutput>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <cstdio>

namespace {

// Builds a player, plays `source` and returns the milliseconds to its first picture, or -1
// on an error or after two minutes.
double firstFrameMs(const QUrl& source)
{
    QElapsedTimer clock;
    clock.start();
    QMediaPlayer player;
    QAudioOutput audio;
    QVideoSink sink;
    player.setAudioOutput(&audio);
    player.setVideoSink(&sink);
    QEventLoop loop;
    double ms = -1;
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &loop, [&](const QVideoFrame& frame) {
        if (ms >= 0 || !frame.isValid())
            return;
        ms = double(clock.nsecsElapsed()) / 1e6;
        loop.quit();
    });
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, [&](auto, const QString& why) {
        std::fprintf(stderr, "playback-bareplayer: %s\n", qPrintable(why));
        loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    player.setSource(source);
    player.play();
    loop.exec();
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

    const double cold = firstFrameMs(source);
    const double warm = cold < 0 ? -1 : firstFrameMs(source);
    if (warm < 0)
        return 1;
    std::printf("first player: first frame after %.1f ms\n", cold);
    std::printf("first frame after %.1f ms\n", warm);
    return 0;
}
