// upload-probe SERVICE_URL MEDIA_PORT UID FILE [WARM_UP_FILE]
// Runs the app with its real window (under an X server: the scene graph draws the whole
// time) against a running service, logged in as UID, makes FILE the current clip and
// presses send once, a second after the MainScreen came up; with WARM_UP_FILE, it sends that one
// first, so that what the window draws once (the sending screen's pictures and glyphs) is drawn
// before the figures of FILE's upload. Prints, for FILE's upload: the seconds from the press to the
// host's answer and the growth of resident memory at its peak; and, from the first press to the
// last answer, the longest gap between the turns of a 1 ms timer on the event thread, the
// worst stall of the screen. Exits 0 only when every upload was recorded.

#include "app/desktopapp.h"
#include "app/mainscreen.h"
#include "controls/grouphelpers.h"
#include "platform/appevents.h"
#include "platform/heaps.h"
#include "support/fakeplatform.h"
#include "support/storedsettings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <QUrl>
#include <cstdio>

namespace {

// A field of /proc/self/status in KiB.
long statusKiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const auto& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Makes VmHWM start again from the present resident size.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace

int main(int argc, char* argv[])
{
    shareHeapsAcrossThreads();
    QGuiApplication app(argc, argv);
    const auto args = QCoreApplication::arguments();
    if (args.size() != 5 && args.size() != 6) {
        std::fprintf(
            stderr, "usage: upload-probe SERVICE_URL MEDIA_PORT UID FILE [WARM_UP_FILE]\n");
        return 2;
    }
    const QString serviceUrl = args[1];
    const int mediaPort = args[2].toInt();
    const QString uid = args[3];
    // The warm-up first, the measured file last.
    QStringList files { args[4] };
    if (args.size() == 6)
        files.prepend(args[5]);

    TempFolders folders;
    if (!storeSettings(folders,
            { { QStringLiteral("uid"), uid },
                { QStringLiteral("username"), QStringLiteral("Bench") } })) {
        std::fprintf(stderr, "upload-probe: the account could not be stored\n");
        return 1;
    }
    DesktopAppEvents appEvents;
    DesktopApp pelumo(folders, appEvents,
        { serviceUrl, QStringLiteral("127.0.0.1"), mediaPort, serviceUrl, 30000,
            QStringLiteral("http://127.0.0.1:%1").arg(mediaPort) });
    auto& shell = pelumo.shell();

    QElapsedTimer clock;
    QElapsedTimer sinceTurn;
    qint64 longestStall = 0;
    // When it ended, from the process's start: to find it in a profile.
    qint64 longestStallEnd = 0;
    QElapsedTimer sinceStart;
    sinceStart.start();
    long baseKiB = 0;
    bool pressed = false;
    int exitCode = 1;

    QTimer turns;
    turns.setTimerType(Qt::PreciseTimer);
    turns.setInterval(1);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        if (sinceTurn.nsecsElapsed() > longestStall) {
            longestStall = sinceTurn.nsecsElapsed();
            longestStallEnd = sinceStart.elapsed();
        }
        sinceTurn.restart();
    });

    QElapsedTimer onScreen;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* main = qobject_cast<MainScreen*>(shell.screen());
        if (!main || main->state().viewerpage.isEmpty() || shell.state()->thisSenderUID() != uid)
            return;
        // Pressed a second after the screen came, as a user's hand would: what the view
        // finishes in the background after a screen change belongs to the change.
        if (!onScreen.isValid())
            onScreen.start();
        if (onScreen.elapsed() < 1000)
            return;
        auto* c = main->controls();
        if (!pressed) {
            pressed = true;
            const QString file = files.first();
            main->state()._videoIDNewestPath = file;
            main->state()._videoIDNewest = QUrl::fromLocalFile(file).toString();
            buttonsOnPreviewPage(*c);
            c->debugBox1->setText(QString());
            resetPeak();
            baseKiB = statusKiB("VmRSS");
            if (!turns.isActive()) {
                sinceTurn.start();
                turns.start();
            }
            clock.start();
            std::printf(
                "send pressed %lld ms after start\n", static_cast<long long>(sinceStart.elapsed()));
            c->btnSendTo999->tap();
            return;
        }
        const auto outcome = c->debugBox1->text();
        if (outcome != u"upload complete" && outcome != u"upload error"
            && outcome != u"form post error")
            return;
        if (files.size() > 1 && outcome == u"upload complete") {
            files.removeFirst();
            pressed = false;
            return;
        }
        const double seconds = clock.nsecsElapsed() / 1e9;
        turns.stop();
        poll.stop();
        const long peakKiB = statusKiB("VmHWM");
        std::printf("app upload: %.3f s  outcome: %s  reply: %s\n", seconds, qPrintable(outcome),
            qPrintable(c->debugField1->text().left(80)));
        std::printf("app resident memory: %ld KiB before, %ld KiB at peak, growth %ld KiB\n",
            baseKiB, peakKiB, peakKiB - baseKiB);
        std::printf("app longest event-loop stall: %.1f ms, ending %lld ms after start\n",
            longestStall / 1e6, static_cast<long long>(longestStallEnd));
        std::fflush(stdout);
        exitCode = outcome == u"upload complete" ? 0 : 1;
        QCoreApplication::quit();
    });
    poll.start();

    pelumo.start();
    QGuiApplication::exec();
    return exitCode;
}
