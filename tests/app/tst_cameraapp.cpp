/*
 * Drives the desktop camera application through whole takes and checks what it reports, what it
 * leaves in the documents folder and whether its recorder process is gone. A test raises the page
 * with launchForVideo(), record() starts a separate recorder process, and stop(), cancel(), the
 * time cap or a recorder failure ends the take. The outcome can arrive later as a completed,
 * canceled or failed signal, so tests wait on signal spies while the event loop runs. A finished
 * clip is read back with ffprobe, which has to be installed. The last tests cover the camera list
 * without a camera and the choice of the nearest mode.
 */
#include "platform/desktopcameraapp.h"
#include "platform/desktopcameras.h"
#include "support/appwarnings.h"
#include "support/fakeplatform.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <memory>

Q_DECLARE_METATYPE(CameraMode)

namespace {

// Upper bound for each wait on a child process. The waits end as soon as their condition holds, so
// a generous value costs time only when a test fails.
constexpr int takeTimeoutMs = 20000;

// Folders without a documents folder, as on a desktop where it cannot be made.
class NoDocumentsFolders : public Folders
{
public:
    QString privateStorage() override { return {}; }
    QString documents() override { return {}; }
};

// The camera application on a desktop without a camera, with spies on what it reports.
struct TestCard
{
    // The order of the members matters: app is built from folders and cameras, and the spies
    // connect to app. Destruction runs in reverse, so the application is gone before the folders
    // and cameras it was given.
    TempFolders folders;
    DesktopCameras cameras;
    DesktopCameraApp app { folders, cameras };
    QSignalSpy completed { &app, &CameraApp::completed };
    QSignalSpy canceled { &app, &CameraApp::canceled };
    QSignalSpy failed { &app, &CameraApp::failed };
    QSignalSpy active { &app, &DesktopCameraApp::activeChanged };
};

// Stays empty when ffprobe does not finish in time, which then fails the caller's check of the
// container name.
struct Probe
{
    QString formatName;
    QStringList codecs;
};

// What ffprobe reads in `path`: the container's names and the codec of each stream.
Probe probe(const QString& path)
{
    QProcess ffprobe;
    // Connected before start(), so a quick exit cannot be missed. A program that cannot be started
    // emits no finished signal; the wait below then runs to its timeout and an empty Probe is
    // returned.
    QSignalSpy finished(&ffprobe, &QProcess::finished);
    ffprobe.start(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
            QStringLiteral("format=format_name:stream=codec_name"), QStringLiteral("-of"),
            QStringLiteral("default=noprint_wrappers=1"), path });
    if (!QTest::qWaitFor([&] { return finished.count() > 0; }, takeTimeoutMs))
        return {};
    Probe result;
    // The chosen output format prints one key=value pair per line, so "codec_name=h264" adds
    // "h264" to the codecs. Codecs keep the order in which ffprobe prints the streams.
    const auto lines = QString::fromUtf8(ffprobe.readAllStandardOutput()).split(u'\n');
    for (const auto& line : lines) {
        if (line.startsWith(QLatin1String("codec_name=")))
            result.codecs << line.section(u'=', 1);
        else if (line.startsWith(QLatin1String("format_name=")))
            result.formatName = line.section(u'=', 1);
    }
    return result;
}

// Gives bare file names. A folder that does not exist yields the same empty list as an empty one,
// so a check for leftovers passes in both cases.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files);
}

} // namespace

class TestCameraApp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { failOnAppWarnings(); }
    void testCardTakeIsARealClip();
    void takeEndsItselfAtTheCap();
    void cancel_data();
    void cancel();
    void launchWhileUpIsIgnored();
    void commandsOutOfTurnAreIgnored();
    void destroyedMidTakeLeavesNoProcess();
    void failures_data();
    void failures();
    void noCameras();
    void nearestMode_data();
    void nearestMode();
};

void TestCameraApp::testCardTakeIsARealClip()
{
    TestCard t;

    t.app.launchForVideo();
    QVERIFY(t.app.isActive());
    QVERIFY(!t.app.hasCamera());
    QVERIFY(t.app.statusText().contains(QLatin1String("test card")));

    t.app.record();
    QVERIFY(t.app.isRecording());
    // Lets the take run for a counted second first, so that stop() ends a recording that has
    // content.
    QTRY_VERIFY_WITH_TIMEOUT(t.app.seconds() >= 1, takeTimeoutMs);
    t.app.stop();
    QVERIFY(!t.app.isRecording());
    QVERIFY(t.app.isActive()); // up until the clip is written

    QTRY_COMPARE_WITH_TIMEOUT(t.completed.count(), 1, takeTimeoutMs);
    QVERIFY(!t.app.isActive());
    // One change when the page came up and one when it went down; stopping the take must not add
    // another.
    QCOMPARE(t.active.count(), 2);
    QCOMPARE(t.canceled.count(), 0);
    QCOMPARE(t.failed.count(), 0);

    const auto clip = t.completed.first().first().value<CapturedClip>();
    // Accepts names such as VID_20250302_030500.mp4, or VID_20250302_030500_1.mp4 with a number
    // added. The pattern has no slash, so the relative path is a bare file name directly in the
    // documents folder.
    QVERIFY2(QRegularExpression(QStringLiteral(R"(^VID_\d{8}_\d{6}(_\d+)?\.mp4$)"))
                 .match(clip.relativePath)
                 .hasMatch(),
        qPrintable(clip.relativePath));
    QVERIFY(clip.nativePath.endsWith(clip.relativePath));
    QVERIFY(clip.fileUrl.isLocalFile());
    QVERIFY(clip.fileUrl.toString().contains(clip.relativePath));
    QCOMPARE(clip.fileUrl.toLocalFile(), clip.nativePath);
    QCOMPARE(QFileInfo(clip.nativePath).absolutePath(), QDir(t.folders.documents()).absolutePath());

    const auto probed = probe(clip.nativePath);
    QVERIFY2(probed.formatName.contains(QLatin1String("mp4")), qPrintable(probed.formatName));
    // Compares the whole list, so the clip must have exactly two streams, video before audio.
    QCOMPARE(probed.codecs, QStringList({ QStringLiteral("h264"), QStringLiteral("aac") }));
}

void TestCameraApp::takeEndsItselfAtTheCap()
{
    TempFolders folders;
    DesktopCameras cameras;
    // The third argument is the longest take in seconds. With 1, the take must complete although
    // stop() is never called.
    DesktopCameraApp app(folders, cameras, 1);
    QSignalSpy completed(&app, &CameraApp::completed);

    app.launchForVideo();
    app.record();
    QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, takeTimeoutMs);
    QVERIFY(!app.isActive());
    QVERIFY(QFileInfo(completed.first().first().value<CapturedClip>().nativePath).size() > 0);
}

void TestCameraApp::cancel_data()
{
    QTest::addColumn<bool>("duringTake");
    QTest::newRow("before the take") << false;
    QTest::newRow("during the take") << true;
}

void TestCameraApp::cancel()
{
    QFETCH(bool, duringTake);
    TestCard t;

    t.app.launchForVideo();
    if (duringTake) {
        t.app.record();
        // A process id alone is not enough: the test also waits until the recorder's file exists.
        // Without that, the later check that no file is left could pass because none had been
        // written yet.
        QTRY_VERIFY_WITH_TIMEOUT(t.app.recorderProcessId() > 0, takeTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!filesIn(t.folders.documents()).isEmpty(), takeTimeoutMs);
    }
    t.app.cancel();
    QTRY_COMPARE_WITH_TIMEOUT(t.canceled.count(), 1, takeTimeoutMs);
    QVERIFY(!t.app.isActive());
    QVERIFY(!t.app.isRecording());
    QCOMPARE(t.app.recorderProcessId(), 0);
    QCOMPARE(filesIn(t.folders.documents()), QStringList());
    QCOMPARE(t.completed.count(), 0);
    QCOMPARE(t.failed.count(), 0);

    // The page can be raised again for the next take.
    t.app.launchForVideo();
    QVERIFY(t.app.isActive());
    // With no take running, cancel() must report at once: the count is compared without a wait,
    // unlike after a cancel during a take.
    t.app.cancel();
    QCOMPARE(t.canceled.count(), 2);
}

void TestCameraApp::launchWhileUpIsIgnored()
{
    TestCard t;

    t.app.launchForVideo();
    t.app.record();
    QTRY_VERIFY_WITH_TIMEOUT(t.app.seconds() >= 1, takeTimeoutMs);
    // An unchanged process id and a seconds count that has not fallen back to 0 show that the
    // second launch left the running take alone.
    const auto pid = t.app.recorderProcessId();
    t.app.launchForVideo();
    QVERIFY(t.app.isRecording());
    QVERIFY(t.app.seconds() >= 1);
    QCOMPARE(t.app.recorderProcessId(), pid);
    QCOMPARE(t.active.count(), 1);

    t.app.cancel();
    QTRY_COMPARE_WITH_TIMEOUT(t.canceled.count(), 1, takeTimeoutMs);
}

void TestCameraApp::commandsOutOfTurnAreIgnored()
{
    TestCard t;

    // Nothing is up: no take starts and nothing is reported.
    t.app.record();
    t.app.stop();
    t.app.cancel();
    QVERIFY(!t.app.isActive());
    QCOMPARE(t.app.recorderProcessId(), 0);

    // Up but no take: stop does nothing.
    t.app.launchForVideo();
    t.app.stop();
    QVERIFY(t.app.isActive());
    QVERIFY(!t.app.isRecording());
    // Counts cannot be negative, so a sum of 0 proves that none of the three signals was emitted.
    QCOMPARE(t.completed.count() + t.canceled.count() + t.failed.count(), 0);
    QCOMPARE(filesIn(t.folders.documents()), QStringList());

    // A second record during a take starts no second recorder.
    t.app.record();
    QTRY_VERIFY_WITH_TIMEOUT(t.app.recorderProcessId() > 0, takeTimeoutMs);
    const auto pid = t.app.recorderProcessId();
    t.app.record();
    QCOMPARE(t.app.recorderProcessId(), pid);
    t.app.cancel();
    QTRY_COMPARE_WITH_TIMEOUT(t.canceled.count(), 1, takeTimeoutMs);
}

void TestCameraApp::destroyedMidTakeLeavesNoProcess()
{
    TempFolders folders;
    DesktopCameras cameras;
    // Held by pointer so the test can destroy the application in the middle of a take, while the
    // folders and cameras it refers to are still alive.
    auto app = std::make_unique<DesktopCameraApp>(folders, cameras);
    app->launchForVideo();
    app->record();
    QTRY_VERIFY_WITH_TIMEOUT(app->recorderProcessId() > 0, takeTimeoutMs);
    const auto pid = app->recorderProcessId();
    // On Linux a process keeps its /proc entry until its parent has reaped it, so a missing entry
    // proves more than that the process was killed.
    const auto procEntry = QStringLiteral("/proc/%1").arg(pid);
    QVERIFY(QFileInfo::exists(procEntry));

    // No event loop runs between this and the checks, so the destructor itself has to end the
    // recorder, wait for it and remove the unfinished file.
    app.reset();
    // Killed and reaped: not even a zombie is left.
    QVERIFY(!QFileInfo::exists(procEntry));
    QCOMPARE(filesIn(folders.documents()), QStringList());
}

void TestCameraApp::failures_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("documents");
    QTest::addColumn<QString>("reasonHas");

    QTest::newRow("recorder missing")
        << QStringLiteral("/nonexistent/pelumo/ffmpeg") << true << QStringLiteral("cannot start");
    // The standard program false ignores its arguments and exits with status 1, which stands in
    // for a recorder that starts and then fails.
    QTest::newRow("recorder fails") << QStringLiteral("false") << true << QStringLiteral("code 1");
    QTest::newRow("no documents folder")
        << QStringLiteral("ffmpeg") << false << QStringLiteral("documents");
}

void TestCameraApp::failures()
{
    allowAppWarnings(QRegularExpression(QStringLiteral("^take failed: ")));
    QFETCH(QString, program);
    QFETCH(bool, documents);
    QFETCH(QString, reasonHas);

    TempFolders tempFolders;
    NoDocumentsFolders noDocuments;
    // The two classes are siblings with no common type for the conditional, so one side is cast to
    // the base. Both objects are declared before app and therefore outlive it.
    Folders& folders = documents ? static_cast<Folders&>(tempFolders) : noDocuments;
    DesktopCameras cameras;
    DesktopCameraApp app(folders, cameras, DesktopCameraApp::defaultMaxSeconds, program);
    QSignalSpy completed(&app, &CameraApp::completed);
    QSignalSpy failed(&app, &CameraApp::failed);

    app.launchForVideo();
    app.record();
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, takeTimeoutMs);
    const auto reason = failed.first().first().toString();
    QVERIFY2(reason.contains(reasonHas), qPrintable(reason));
    QVERIFY(!app.isActive());
    QCOMPARE(app.recorderProcessId(), 0);
    QCOMPARE(completed.count(), 0);
    // Only the temporary folder can be searched for a leftover file; the other case has no folder
    // to look in.
    if (documents)
        QCOMPARE(filesIn(tempFolders.documents()), QStringList());
}

void TestCameraApp::noCameras()
{
    DesktopCameras cameras;
    if (cameras.count() != 0)
        QSKIP("this machine has a camera");

    // With a count of 0, index 0 is already one past the end, so it must be refused just like a
    // negative one. An active index of -1 means no camera is taken.
    QVERIFY(!cameras.take(0));
    QVERIFY(!cameras.take(-1));
    QCOMPARE(cameras.activeIndex(), -1);

    const CameraConfig config { QSize(640, 480), 25, 60, 40000, 30 };
    cameras.configure(config);
    QCOMPARE(cameras.configuration(), config);

    QVideoSink first;
    QVideoSink second;
    // Both sinks get a valid frame first; otherwise the checks for a blank sink would pass without
    // anything having been cleared.
    const QVideoFrame frame(QVideoFrameFormat(QSize(16, 16), QVideoFrameFormat::Format_RGBA8888));
    first.setVideoFrame(frame);
    second.setVideoFrame(frame);

    cameras.attach(&first);
    QCOMPARE(cameras.attachedSink(), &first);
    cameras.attach(&second); // moving on leaves the first sink blank
    QCOMPARE(cameras.attachedSink(), &second);
    QVERIFY(!first.videoFrame().isValid());
    cameras.detach(&second);
    QCOMPARE(cameras.attachedSink(), nullptr);
    QVERIFY(!second.videoFrame().isValid());
    // Detaching a sink that is no longer attached, or a null one, must be harmless. The test asks
    // only that these calls return.
    cameras.detach(&second);
    cameras.detach(nullptr);
}

void TestCameraApp::nearestMode_data()
{
    QTest::addColumn<QList<CameraMode>>("modes");
    QTest::addColumn<int>("expected");

    // The test passes a default CameraConfig, so this size has to equal its default size for the
    // "exact" rows to mean what they say. The expected value is an index into the modes, or -1 for
    // an empty list.
    const QSize asked(360, 240);
    QTest::newRow("none") << QList<CameraMode>() << -1;
    QTest::newRow("exact size over exact rate")
        << QList<CameraMode>({ { QSize(352, 288), 30, 30 }, { asked, 15, 15 } }) << 1;
    QTest::newRow("closest rate among exact sizes")
        << QList<CameraMode>({ { asked, 10, 10 }, { asked, 24, 24 }, { asked, 60, 60 } }) << 1;
    // The range 5 to 60 contains the wanted rate and so counts as a match, which beats a fixed
    // rate of 25 that is merely close.
    QTest::newRow("a range holding the rate")
        << QList<CameraMode>({ { asked, 25, 25 }, { asked, 5, 60 } }) << 1;
    // Against 360x240, 320x240 is off by 40 in width alone, while 640x480 is off by 280 and 240,
    // so index 1 wins.
    QTest::newRow("nearest size without an exact one") << QList<CameraMode>(
        { { QSize(1280, 720), 30, 30 }, { QSize(320, 240), 30, 30 }, { QSize(640, 480), 30, 30 } })
                                                       << 1;
    QTest::newRow("first of equals")
        << QList<CameraMode>({ { asked, 30, 30 }, { asked, 30, 30 } }) << 0;
}

void TestCameraApp::nearestMode()
{
    QFETCH(QList<CameraMode>, modes);
    QFETCH(int, expected);
    QCOMPARE(nearestCameraMode(modes, CameraConfig {}), expected);
}

QTEST_MAIN(TestCameraApp)
#include "tst_cameraapp.moc"
