// playback-bench [ROUNDS]
// Through the app's real window (under Xvfb, the scene graph drawing): the time from the
// play press to the first picture of the clip shown, for a 5 s clip and a 300 MB clip
// stored in the stand-in service, beside a bare QMediaPlayer (playback-bareplayer) on the
// same address (its second player in a process, as the app's players after its first), the
// two run in turn; and the longest stall of the event thread from the
// press to the first picture, and over a page change with a stream open. Prints each
// round, the medians, and one goal line per figure.

#include "app/desktopapp.h"
#include "app/mainscreen.h"
#include "controls/videosurface.h"
#include "library/cloudplayback.h"
#include "platform/appevents.h"
#include "platform/heaps.h"
#include "service/serviceclient.h"
#include "serviceprocess.h"
#include "support/fakeplatform.h"
#include "support/storedsettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQuickWindow>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

// Encodes two test clips, starts a service process of its own, signs up, uploads both clips and
// then drives the app's core by tapping its controls. Waiting is done by turning nested event
// loops in runUntil, so network answers, the player and the stall timer keep running on the same
// thread. One set of rounds times playback of each clip, a second set measures stalls when the
// page changes during playback. Both clips must be served before the shell starts, and each round
// expects the small clip on show. A waitFor that runs out of time ends the run through fail.
[[noreturn]] void fail(const QString& why)
{
    std::fprintf(stderr, "playback-bench: %s\n", qPrintable(why));
    // std::exit does not unwind main, so the ServiceProcess destructor is not run on this path;
    // the service gets its SIGTERM from the kernel when this process dies.
    std::exit(1);
}

// Made once and kept in the build folder: the large one takes a while to encode.
QString clip(const QString& name, const QStringList& encoding)
{
    const QString path = QDir(QStringLiteral(PELUMO_BENCH_CACHE)).filePath(name);
    if (QFileInfo::exists(path))
        return path;
    QDir().mkpath(QStringLiteral(PELUMO_BENCH_CACHE));
    QProcess ffmpeg;
    // Both lavfi sources are endless, so the -t in the caller's encoding sets the length. The
    // temporary name still ends in .mp4, because ffmpeg picks the container from the extension,
    // and -y lets it overwrite one left by a broken run.
    ffmpeg.start(QStringLiteral("ffmpeg"),
        QStringList { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=640x480:rate=25",
            "-f", "lavfi", "-i", "sine=frequency=440" }
            + encoding
            + QStringList {
                "-c:a", "aac", "-pix_fmt", "yuv420p", "-shortest", path + ".part.mp4" });
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0)
        fail(QStringLiteral("ffmpeg could not make ") + name);
    // Only a finished encode gets the final name. A half-written file there would pass the exists
    // check above and be used by each later run.
    QFile::rename(path + ".part.mp4", path);
    return path;
}

// Runs a real event loop until the condition holds or the time is up. QTest's waits run
// events in bursts between 10 ms sleeps, which would add their own delay to each answer.
template <typename Condition> bool runUntil(Condition condition, int ms)
{
    // A condition that already holds returns without entering a loop. The condition is called
    // again about every millisecond and once more at the end, so it must bear being repeated.
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    poll.start(1);
    // The loop is the timer's context object, so a wait that ends early takes the pending quit
    // with it.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

// For waits the benchmark can't go on without; use runUntil where running out of time is an
// ordinary result.
template <typename Condition> void waitFor(Condition condition, int ms, const char* what)
{
    if (!runUntil(condition, ms))
        fail(QStringLiteral("timed out waiting for ") + QString::fromLatin1(what));
}

// Both callbacks end the wait, but only the one with an answer can fill uid. An empty uid
// therefore stands for a refusal as well as for no usable answer, and the callbacks' references to
// locals stay valid because the function waits for them.
QString signUp(const ServiceClient& service)
{
    QString uid;
    bool done = false;
    QObject context;
    service.send({ QStringLiteral("/signup2/"),
        { { "username", "bench" }, { "email", "bench@example.com" }, { "passwd", "bench-pass" } },
        &context,
        [&](const FormAnswer& answer) {
            uid = answer.text(QStringLiteral("uid"));
            done = true;
        },
        {}, [&] { done = true; } });
    waitFor([&] { return done; }, 30000, "the sign-up");
    if (uid.isEmpty())
        fail(QStringLiteral("sign-up refused"));
    return uid;
}

void upload(QNetworkAccessManager& network, const QString& media, const QString& uid,
    const QString& vid, const QString& path)
{
    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    const auto field = [&](const QString& name, const QByteArray& value) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
            QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value);
        multipart->append(part);
    };
    field("vid", vid.toUtf8());
    field("uid", uid.toUtf8());
    field("sendNotice", "0");
    field("sndr", "bench");
    // The part reads from this device while the request is being sent, so the large clip is not
    // loaded into memory first. The file belongs to the multipart and must stay open until the
    // reply has finished.
    auto* file = new QFile(path, multipart.get());
    if (!file->open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read ") + path);
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
        QStringLiteral("form-data; name=\"uploadfile\"; filename=\"%1.mp4\"").arg(vid));
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, "video/mp4");
    filePart.setBodyDevice(file);
    multipart->append(filePart);
    QNetworkRequest request(
        QUrl(media + QStringLiteral("/videobank/videogreetings/uservideos/uploader.php")));
    request.setTransferTimeout(600000);
    // Declared after the multipart, so it is destroyed first: the reply must not outlive the body
    // it reads from.
    std::unique_ptr<QNetworkReply> reply(network.post(request, multipart.get()));
    waitFor([&] { return reply->isFinished(); }, 600000, "an upload");
    if (reply->error() != QNetworkReply::NoError)
        fail(QStringLiteral("upload of %1 failed: %2").arg(vid, reply->errorString()));
}

// Waits until the media server serves the clip (its transcode is done).
void waitUntilServed(QNetworkAccessManager& network, const QString& url)
{
    waitFor(
        [&] {
            // Each try sends a new HEAD request and gives it 10 s. A try without an answer, or
            // with a status other than 200, returns false and is repeated until the 600 s of the
            // outer wait are used up.
            std::unique_ptr<QNetworkReply> reply(network.head(QNetworkRequest(QUrl(url))));
            if (!runUntil([&] { return reply->isFinished(); }, 10000))
                return false;
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
                return true;
            // A condition that never holds makes this a 200 ms pause in which events are still
            // handled.
            runUntil([] { return false; }, 200);
            return false;
        },
        600000, "the clip to be served");
}

// The longest time the event thread went without turning, from start() to stop(): a
// timer that should fire every millisecond notes the longest gap between two firings.
class StallProbe
{
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { note(); });
    }

    void start()
    {
        // The clock restarts together with m_last, so the first gap is counted from start() and
        // the probe can be used again for each measurement.
        m_longestMs = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start(1);
    }

    double stop()
    {
        // Counts the gap still open since the last firing; a stall that lasts right up to stop()
        // would otherwise be lost.
        note();
        m_timer.stop();
        return m_longestMs;
    }

private:
    void note()
    {
        const qint64 now = m_clock.nsecsElapsed();
        // The timer's own 1 ms is taken off: a gap of 17.4 ms counts as a stall of 16.4 ms.
        // Firings that come early give a negative value, which the maximum drops.
        m_longestMs = std::max(m_longestMs, double(now - m_last) / 1e6 - 1.0);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_longestMs = 0;
};

// Takes a copy, since it sorts. With an even count it returns the upper of the two middle values:
// 1, 2, 3, 4 gives index 2, so 3.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// The bare player's time to its first picture of `url` (its second player), in a process
// of its own.
double bareFirstFrame(const QString& url)
{
    QProcess bare;
    bare.start(QStringLiteral(PELUMO_BARE_PLAYER), { url });
    if (!bare.waitForFinished(180000) || bare.exitCode() != 0)
        fail(QStringLiteral("the bare player did not show ") + url);
    const auto out = QString::fromUtf8(bare.readAllStandardOutput());
    const auto at = out.lastIndexOf(u"first frame after ");
    if (at < 0)
        fail(QStringLiteral("the bare player printed no time for ") + url);
    return out.mid(at + 18).section(u' ', 0, 0).toDouble();
}

} // namespace

int main(int argc, char* argv[])
{
    shareHeapsAcrossThreads();
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_LOGGING_RULES",
        qgetenv("BENCH_LOG").isEmpty() ? "pelumo.*.warning=false;qt.multimedia.*=false"
                                       : "pelumo.*=true;qt.multimedia.*=false");
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    const auto small = clip(
        QStringLiteral("small-5s.mp4"), { "-t", "5", "-c:v", "libx264", "-preset", "ultrafast" });
    // Constant bit rate with filler: 10 s at 240 Mbit/s is 300 MB, made in seconds.
    const auto large = clip(QStringLiteral("large-300MB.mp4"),
        { "-t", "10", "-c:v", "libx264", "-preset", "ultrafast", "-b:v", "240M", "-minrate", "240M",
            "-maxrate", "240M", "-bufsize", "60M", "-x264-params", "nal-hrd=cbr" });

    pelumo::ServiceProcess::Options options;
    options.logFile = PELUMO_BENCH_CACHE "/service.log";
    pelumo::ServiceProcess service(options);
    const QString serviceUrl = QString::fromStdString(service.serviceUrl());
    const QString mediaUrl = QString::fromStdString(service.mediaUrl());
    const Addresses addresses { serviceUrl, QStringLiteral("127.0.0.1"), service.mediaPort(),
        serviceUrl, 600000, mediaUrl };
    QNetworkAccessManager network;
    const ServiceClient client(network, addresses);

    const QString uid = signUp(client);
    // Newest first in the list: the small clip is entry 0, the large one entry 1.
    upload(network, mediaUrl, uid, QStringLiteral("benchlrg"), large);
    upload(network, mediaUrl, uid, QStringLiteral("benchsml"), small);
    const auto clipUrl = [&](const char* vid) {
        return mediaUrl + QStringLiteral("/videobank/videogreetings/%1.777.flv").arg(vid);
    };
    for (const auto* vid : { "benchlrg", "benchsml" })
        waitUntilServed(network, clipUrl(vid));
    std::printf("clips: small %.1f MB, large %.1f MB (as uploaded)\n",
        QFileInfo(small).size() / 1e6, QFileInfo(large).size() / 1e6);

    TempFolders folders;
    if (!storeSettings(folders, { { QStringLiteral("uid"), uid } }))
        fail(QStringLiteral("the account could not be stored"));
    DesktopAppEvents appEvents;
    DesktopApp pelumo(folders, appEvents, addresses);
    pelumo.start();
    auto& shell = pelumo.shell();
    waitFor([&] { return qobject_cast<MainScreen*>(shell.screen()) != nullptr; }, 30000,
        "the MainScreen");
    auto* screen = qobject_cast<MainScreen*>(shell.screen());
    auto* c = screen->controls();
    waitFor([&] { return !shell.state()->thisSenderUID().isEmpty(); }, 10000, "the account");
    c->topmenuView->tap();
    c->btnSharecloud->tap();
    waitFor([&] { return screen->state().movieName == u"benchsml" && c->btnPreview->wired(); },
        30000, "the cloud list");
    QVideoSink* viewSink = c->videoPreview2->videoSink();
    if (!viewSink)
        fail(QStringLiteral("the view gave the video surface no sink"));

    // A picture counts as shown with the first frame the window swaps after the view's
    // sink got it; the swap is signalled on the render thread.
    std::atomic<bool> pictureIn = false;
    std::atomic<qint64> shownAtNs = -1;
    QElapsedTimer clock;
    QObject::connect(
        viewSink, &QVideoSink::videoFrameChanged, viewSink, [&](const QVideoFrame& frame) {
            if (frame.isValid())
                pictureIn = true;
        });
    QObject::connect(
        pelumo.window(), &QQuickWindow::frameSwapped, pelumo.window(),
        [&] {
            if (pictureIn && shownAtNs < 0)
                shownAtNs = clock.nsecsElapsed();
        },
        Qt::DirectConnection);

    const auto& playback = screen->cloudPlayback();
    StallProbe probe;
    QList<double> playStallMs;
    const auto timePlay = [&]() {
        pictureIn = false;
        shownAtNs = -1;
        probe.start();
        clock.start();
        c->btnPreview->tap();
        waitFor([&] { return shownAtNs >= 0; }, 120000, "the first picture shown");
        playStallMs << probe.stop();
        const double ms = double(shownAtNs) / 1e6;
        waitFor([&] { return playback.phase() == CloudPlayback::Phase::Playing; }, 120000,
            "bufferFull");
        c->btnStop->tap();
        waitFor([&] { return c->btnPreview->wired() && c->btnDelete->wired(); }, 30000,
            "browsing after Stop");
        return ms;
    };
    const auto showEntry = [&](int index, const char* movie) {
        (index ? c->buttonNext : c->buttonPrev)->tap();
        waitFor(
            [&] {
                return screen->state().movieName == QString::fromLatin1(movie)
                    && c->btnPreview->wired();
            },
            30000, "the next entry");
    };

    QList<double> smallMs, largeMs, bareSmallMs, bareLargeMs;
    for (int round = 0; round < rounds; ++round) {
        smallMs << timePlay();
        bareSmallMs << bareFirstFrame(clipUrl("benchsml"));
        showEntry(1, "benchlrg");
        largeMs << timePlay();
        bareLargeMs << bareFirstFrame(clipUrl("benchlrg"));
        showEntry(0, "benchsml");
        std::printf("round %d: play press to first picture shown: 5 s clip %.1f ms (bare %.1f "
                    "ms), 300 MB clip %.1f ms (bare %.1f ms); longest stalls %.1f, %.1f ms\n",
            round + 1, smallMs.last(), bareSmallMs.last(), largeMs.last(), bareLargeMs.last(),
            playStallMs.at(playStallMs.size() - 2), playStallMs.last());
        std::fflush(stdout);
    }
    // A page change while a stream is open: the stream is stopped on the way.
    QList<double> pageStallMs;
    for (int round = 0; round < rounds; ++round) {
        c->btnPreview->tap();
        waitFor([&] { return playback.phase() == CloudPlayback::Phase::Playing; }, 120000,
            "bufferFull before the page change");
        probe.start();
        c->topmenuRecord->tap();
        runUntil([] { return false; }, 500);
        pageStallMs << probe.stop();
        c->topmenuView->tap();
        c->btnSharecloud->tap();
        // The entry's buttons show once the new list has come and its entry is on show.
        waitFor(
            [&] {
                return screen->state().movieName == u"benchsml" && c->btnPreview->wired()
                    && c->btnPreview->shown() && c->btnDelete->shown();
            },
            30000, "the cloud list again");
    }

    const double s = median(smallMs), l = median(largeMs);
    const double bs = median(bareSmallMs), bl = median(bareLargeMs);
    std::printf("play press to first picture shown, median of %d: 5 s clip %.1f ms (bare player "
                "%.1f ms), 300 MB clip %.1f ms (bare player %.1f ms)\n",
        rounds, s, bs, l, bl);
    const double worstPlayStall = *std::max_element(playStallMs.begin(), playStallMs.end());
    const double worstPageStall = *std::max_element(pageStallMs.begin(), pageStallMs.end());
    std::printf("longest event-thread stall, play press to first picture: median %.1f ms, worst "
                "%.1f ms\n",
        median(playStallMs), worstPlayStall);
    std::printf("longest event-thread stall, page change with a stream open: median %.1f ms, "
                "worst %.1f ms\n",
        median(pageStallMs), worstPageStall);
    const auto goal = [](const char* name, double ratio, double most) {
        std::printf("goal %s: ratio %.2f (goal <= %.2f) %s\n", name, ratio, most,
            ratio <= most ? "met" : "missed");
    };
    goal("play-start-5s", bs > 0 ? s / bs : 0, 1.2);
    goal("play-start-300MB", bl > 0 ? l / bl : 0, 1.2);
    // The stalls take the worst round, against 8 ms (half a frame at 60 Hz).
    goal("play-tap-stall", worstPlayStall / 8.0, 1.0);
    goal("page-change-stall", worstPageStall / 8.0, 1.0);
    return 0;
}
