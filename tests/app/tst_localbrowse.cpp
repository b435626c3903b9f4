/*
 * Drives the picker page's browse button through the running app: opening the file chooser,
 * cancelling it, playing the chosen file, uploading it and replacing it with another. Browse
 * starts the app against a scripted loopback server and moves on to the picker page; each test
 * builds its own and checks screen before using anything else. The tests tap controls, let the
 * fixture's chooser answer with canceled or choose, then read the controls, the state and the
 * requests the server received.
 */
#include "app/mainscreen.h"
#include "support/appfixture.h"
#include "support/fixtureclip.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QVideoSink>

namespace {

const QByteArray UploadPath = "/videobank/videogreetings/uservideos/uploader.php";

// The app on its picker page, with a real local player on the preview surface.
struct Browse
{
    Browse()
        : app(5000, false, AppFixture::LoopbackMedia)
    {
        // The upload path gets a text of its own, so that a test can wait for it in debugBox1. Any
        // other request gets the ACCT_INVALID reply.
        app.server.setScript([](const LoopbackServer::Request& request) {
            if (request.path() == UploadPath)
                return LoopbackServer::Reply { 200, "upload complete", "text/plain" };
            return LoopbackServer::Reply { 200, "resultMsg=ACCT_INVALID" };
        });
        const Rows account { { "uid", "77" }, { "username", "ann" } };
        screen = app.startOnMain(account);
        // A constructor can't fail a test, so a start that goes wrong leaves screen null and each
        // test verifies screen first. After this return c is null as well.
        if (!screen)
            return;
        c = screen->controls();
        c->videoPreview->setVideoSink(&previewSink);
        if (!app.senderLoaded(account))
            screen = nullptr;
        if (!screen)
            return;
        c->topmenuView->tap();
    }

    // A real clip in a folder of its own, as a file the user keeps elsewhere.
    QString clipElsewhere(const QString& name)
    {
        const auto folder = QDir(app.folders.root()).filePath(QStringLiteral("elsewhere"));
        QDir().mkpath(folder);
        const auto path = QDir(folder).filePath(name);
        // An empty string means the clip could not be made; callers check for it before going on.
        return makeFixtureClip(path, 0.5) ? path : QString();
    }

    MainState& state() { return screen->state(); }

    AppFixture app;
    QVideoSink previewSink;
    MainScreen* screen = nullptr;
    MainControls* c = nullptr;
};

} // namespace

class TestLocalBrowse : public QObject
{
    Q_OBJECT

private slots:
    void browseOpensTheChooserOnTheDocumentsFolder()
    {
        Browse b;
        QVERIFY(b.screen);
        // Wired to the streaming handler beforehand, so that finding onPreviewClick after the tap
        // proves that browsing rewired the button.
        b.c->btnPreview->wire(QStringLiteral("onPreviewClickStreaming"));
        QVERIFY(b.c->btnSharephone->shown());
        b.c->btnSharephone->tap();
        QCOMPARE(b.app.fileChooser.opened.size(), 1);
        const auto opened = b.app.fileChooser.opened.first();
        QCOMPARE(opened.title, QStringLiteral("Open"));
        QCOMPARE(opened.filterLabel, QStringLiteral("Pelumo Files"));
        QCOMPARE(opened.patterns, QStringList({ "*.mp4", "*.mov", "*.flv" }));
        QCOMPARE(opened.startFolder, b.app.folders.documents());
        QVERIFY(!b.c->btnSharephone->shown() && !b.c->btnSharecloud->shown());
        QVERIFY(b.c->previewBack2->shown());
        QCOMPARE(b.c->btnPreview->handlerName(), QStringLiteral("onPreviewClick"));

        // Cancelled: nothing changes, and a stray selection later plays nothing.
        const auto before = b.state()._videoIDNewest;
        emit b.app.fileChooser.canceled();
        b.app.fileChooser.choose(QStringLiteral("/tmp/stray.mp4"));
        QCOMPARE(b.state()._videoIDNewest, before);
        QVERIFY(!b.c->cdatesHolder());
        QVERIFY(!b.c->btnSharephone->shown());
    }

    void aChosenFilePlaysOnceWithItsNameAndIsWhatSendUploads()
    {
        Browse b;
        QVERIFY(b.screen);
        const auto path = b.clipElsewhere(QStringLiteral("Holiday clip.mp4"));
        QVERIFY(!path.isEmpty());
        const auto movieName = b.state().movieName;

        // Three browses with no answer, then one choice. If each tap added a listener and kept the
        // earlier ones, the choice would be handled three times and the signal count below would
        // be 3, not 1.
        for (int i = 0; i < 3; ++i)
            b.c->btnSharephone->tap();
        QSignalSpy labels(b.c, &MainControls::runtimeLabelsChanged);
        b.app.fileChooser.choose(path);
        QCOMPARE(labels.size(), 1); // one caption made, once
        QCOMPARE(b.state()._videoIDNewestPath, path);
        QCOMPARE(b.state()._videoIDNewest, QUrl::fromLocalFile(path).toString());
        // Choosing a file leaves movieName alone; the upload further down carries the file's own
        // name.
        QCOMPARE(b.state().movieName, movieName);
        QVERIFY(b.c->cdatesHolder());
        QCOMPARE(b.c->cdatesHolder()->text(), QStringLiteral("Holiday clip.mp4"));
        QCOMPARE(b.c->btnStop->handlerName(), QStringLiteral("onStop3Click"));
        QVERIFY(b.c->videoPreview->shown());
        QVERIFY(!b.c->btnSendTo999->shown() && !b.c->checkboxNotify0->shown());

        // It plays to its end and lands in the preview page's end state.
        QTRY_VERIFY_WITH_TIMEOUT(b.c->btnSendTo999->wired(), 20000);
        QVERIFY(!b.c->cdatesHolder());
        QVERIFY(!b.c->btnStop->shown());
        QVERIFY(b.c->checkboxNotify0->shown());
        QVERIFY(QFile::exists(path)); // left where it is, under its own name

        b.c->btnSendTo999->tap();
        // The server's reply text appears here once the upload is over, so the request list is
        // searched only after this wait.
        QTRY_COMPARE(b.c->debugBox1->text(), QStringLiteral("upload complete"));
        const auto& requests = b.app.server.requests();
        const auto upload = std::find_if(requests.begin(), requests.end(),
            [](const auto& request) { return request.path() == UploadPath; });
        QVERIFY(upload != requests.end());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(upload->parts().last().fileName, QByteArray("Holiday clip.mp4"));
        QVERIFY(upload->partBody("uploadfile") == file.readAll());
    }

    void aSecondChoiceReplacesTheFirst()
    {
        Browse b;
        QVERIFY(b.screen);
        const auto first = b.clipElsewhere(QStringLiteral("one.mp4"));
        const auto second = b.clipElsewhere(QStringLiteral("two.mov"));
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        b.c->btnSharephone->tap();
        b.app.fileChooser.choose(first);
        // The first browse hid btnSharephone, so the picker page is entered again to bring it back
        // before the next tap.
        b.c->topmenuView->tap();
        b.c->btnSharephone->tap();
        // The next browse opens beside the last choice.
        QCOMPARE(b.app.fileChooser.opened.last().startFolder, QFileInfo(first).absolutePath());
        b.app.fileChooser.choose(second);
        QCOMPARE(b.c->cdatesHolder()->text(), QStringLiteral("two.mov"));
        QCOMPARE(b.state()._videoIDNewestPath, second);
    }
};

// The class is declared in a .cpp file, so the moc output is included below it to supply what
// Q_OBJECT declares.
QTEST_MAIN(TestLocalBrowse)
#include "tst_localbrowse.moc"
