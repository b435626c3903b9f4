// The anchor of the soak: a bare Qt Quick window of the app's size playing one video over
// and over, with nothing of ours in it. Prints its resident memory, threads and open files
// after each interval.
//
//   barevideo URL SECONDS [SAMPLES]

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QTimer>
#include <QUrl>
#include <cstdio>

namespace {

// main loads this QML scene, passes it the URL as its root property, and then lets a repeating
// timer drive printSample until the last sample ends the event loop. The readings come from
// /proc/self, so they cover the whole process, with Qt and its media backend included.
const char* const Window = R"(
import QtQuick
import QtMultimedia
Window {
    width: 480; height: 800; visible: true
    required property url source
    MediaPlayer {
        source: parent.source
        loops: MediaPlayer.Infinite
        videoOutput: output
        audioOutput: AudioOutput {}
        Component.onCompleted: play()
    }
    VideoOutput { id: output; anchors.fill: parent }
}
)";

void printSample(int second)
{
    double rss = 0;
    int threads = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const auto& line : status.readAll().split('\n')) {
            const auto fields = line.simplified().split(' ');
            // The kernel pads these lines with tabs and spaces, which simplified() folds into
            // single spaces, so the number is field 1. VmRSS is in KiB: 204800 gives 200.0 MiB.
            if (fields.size() >= 2 && fields[0] == "VmRSS:")
                rss = fields[1].toDouble() / 1024.0;
            else if (fields.size() >= 2 && fields[0] == "Threads:")
                threads = fields[1].toInt();
        }
    }
    // status is still open here, so its own descriptor is counted too.
    const auto files = QDir(QStringLiteral("/proc/self/fd"))
                           .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                           .size();
    std::printf(
        "bare video: %4d s %10.1f MiB %4d threads %4d files\n", second, rss, threads, int(files));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // Read from app, not argv, because Qt has by now removed its own options, such as -platform.
    const auto args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: barevideo URL SECONDS [SAMPLES]\n");
        return 2;
    }
    const QUrl source(args[1]);
    const int seconds = args[2].toInt();
    const int samples = args.value(3, QStringLiteral("4")).toInt();

    QQmlApplicationEngine engine;
    // Must come before loadData: source is a required property, and without it the window is not
    // created.
    engine.setInitialProperties({ { QStringLiteral("source"), source } });
    engine.loadData(Window);
    if (engine.rootObjects().isEmpty())
        return 1;

    int taken = 0;
    QTimer timer;
    timer.setInterval(seconds * 1000 / samples);
    QObject::connect(&timer, &QTimer::timeout, &app, [&] {
        ++taken;
        // The time is computed, not measured, and rounds down: 10 seconds in 4 samples fires every
        // 2500 ms and prints 2, 5, 7 and 10.
        printSample(taken * seconds / samples);
        if (taken == samples)
            app.quit();
    });
    timer.start();
    return app.exec();
}
