/*
 * Drives the app's main screen from start to logout against a fixture whose cameras, camera
 * application, server and quit event are scripted. Tests tap controls and then compare what is
 * shown, which handler each control is wired to, the screen's state and the files in the documents
 * folder. A recording is two steps: the record button launches the camera application, and the
 * test then emits its result signal by hand. Results that arrive after the tap, such as stored
 * account rows, playback and snapshots, are awaited with the QTRY macros; the rest is checked at
 * once.
 */
#include "app/homescreen.h"
#include "app/mainscreen.h"
#include "capture/capturepage.h"
#include "capture/clipfiles.h"
#include "controls/grouphelpers.h"
#include "support/appfixture.h"
#include "support/fixtureclip.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QVideoSink>

namespace {

// The app on its MainScreen, with a stored account and sinks on the three surfaces.
struct Main
{
    // The defaults give two cameras and a stored user "ann", which is where the share subject "New
    // video msg from ann" comes from.
    explicit Main(int cameraCount = 2, Rows account = { { "uid", "77" }, { "username", "ann" } })
    {
        // The camera count must be in place before startOnMain, because the screen takes its
        // camera on entry: device 1 when there are two, device 0 when there is one.
        app.cameras.setCount(cameraCount);
        app.server.setReply({ 200, "resultMsg=ACCT_INVALID" });
        screen = app.startOnMain(account);
        // If the start fails, screen and c both stay null, so a test can check screen before it
        // touches the controls.
        if (!screen)
            return;
        c = screen->controls();
        // Three separate sinks let a test tell by address which surface the camera is attached to.
        c->videoCamera->setVideoSink(&rearSink);
        c->videoCamera2->setVideoSink(&frontSink);
        c->videoPreview->setVideoSink(&previewSink);
    }

    void tap(Control* control) { control->tap(); }
    MainState& state() { return screen->state(); }
    QString documents() { return app.folders.documents(); }

    // A fixture clip handed back by the camera application as `name`.
    CapturedClip capture(const QString& name)
    {
        // The file is placed directly in the documents folder, where the app will rename it. If
        // the fixture cannot be written the result is an empty clip, recognisable by its empty
        // nativePath.
        const auto path = QDir(documents()).filePath(name);
        if (!makeFixtureClip(path))
            return {};
        return { name, path, QUrl::fromLocalFile(path) };
    }

    // Plays a whole recording: tap, then the camera application's answer. The record page must be
    // up, since the button is hidden and unwired after a capture; a second recording therefore
    // needs a tap on topmenuRecord first.
    void record(const CapturedClip& clip)
    {
        c->btnMainRecord2->tap();
        emit app.cameraApp.completed(clip);
    }

    AppFixture app;
    QVideoSink rearSink;
    QVideoSink frontSink;
    QVideoSink previewSink;
    // Both pointers are borrowed from the running app; Main does not delete them.
    MainScreen* screen = nullptr;
    MainControls* c = nullptr;
};

// Compares the handler by its registered name, so it proves the wiring but does not run the
// handler.
bool shownAndWired(const Control* control, const QString& handler)
{
    return control->shown() && control->handlerName() == handler;
}

// Stricter than checking shown() alone: a control can be hidden and still keep its handler, as the
// two share buttons do on entry.
bool hiddenAndUnwired(const Control* control)
{
    return !control->shown() && !control->wired();
}

} // namespace

// Tests that need the app build their own Main, so no clip, account or page carries over from one
// to the next. A slot ending in _data supplies the rows for the slot of the same name, which then
// runs once per row.
class TestMainScreen : public QObject
{
    Q_OBJECT

private slots:
    void entryLeavesTheStartState()
    {
        Main m;
        QVERIFY(m.screen);
        auto* c = m.c;
        QVERIFY(shownAndWired(c->topmenuRecord, "onTopRecordButton"));
        QVERIFY(shownAndWired(c->topmenuView, "onTopViewButton"));
        QVERIFY(shownAndWired(c->topmenuSettings, "onBtnClickPrefs2"));
        QVERIFY(shownAndWired(c->initRecordSwitch00, "onTopRecordButton"));
        QVERIFY(!c->initPickerSwitch00->shown() && !c->initSettingsSwitch00->shown());
        QVERIFY(shownAndWired(c->btnMainRecord2, "onBtnClickRec2"));
        QVERIFY(c->videoCamera->shown());
        QVERIFY(!c->videoPreview->shown());
        QVERIFY(!c->btnSharephone->shown() && !c->btnSharecloud->shown());
        // The share buttons are wired while still hidden, so neither helper above fits and the
        // handler name is compared by itself.
        QCOMPARE(c->btnSharephone->handlerName(), QStringLiteral("onBtnClickFileBrowse"));
        QCOMPARE(c->btnSharecloud->handlerName(), QStringLiteral("getVideoIDBrowse"));
        for (auto* control : { c->btnPreview, c->btnSendTo999, c->btnDelete, c->btnStop,
                 c->checkboxNotify0, c->checkboxNotify1, c->checkboxPublic0, c->checkboxPublic1,
                 c->buttonPrev, c->buttonNext, c->btn_mainLogout })
            QVERIFY2(hiddenAndUnwired(control), qPrintable(control->objectName()));
        for (auto* control : std::initializer_list<Control*> { c->previewBack, c->previewBack2,
                 c->splashBg3, c->topBlackBarPrefs, c->uploadProgressBack, c->preloader3,
                 c->statusBg_main, c->novideosaved2 })
            QVERIFY2(!control->shown(), qPrintable(control->objectName()));
        QCOMPARE(c->debugBox4->text(), QStringLiteral("debugBox4"));
        QVERIFY(c->debugField1->shown());

        const auto& s = m.state();
        bool number = false;
        const double movie = s.movieName.toDouble(&number);
        QVERIFY(number && movie >= 0 && movie < 999999);
        QCOMPARE(s.thisVersion, QStringLiteral("3.10"));
        QCOMPARE(s.shareTitle, QStringLiteral("Share on:"));
        QCOMPARE(s.thisVideoID, QStringLiteral("00000000"));
        // Awaited because the user name reaches the subject only after entry. The macro evaluates
        // m.state() anew on each try.
        QTRY_COMPARE(m.state().shareSubject, QStringLiteral("New video msg from ann"));
    }

    void pickerPageEntryWithAndWithoutANewestClip()
    {
        Main m;
        auto* c = m.c;
        m.tap(c->topmenuView);
        QCOMPARE(m.state().onPickerPage, 1);
        QVERIFY(c->initPickerSwitch00->shown() && !c->initRecordSwitch00->shown());
        QVERIFY(c->btnSharephone->shown() && c->btnSharecloud->shown());
        QVERIFY(hiddenAndUnwired(c->btnMainRecord2));
        QVERIFY(hiddenAndUnwired(c->revcam_2rear) && hiddenAndUnwired(c->revcam_2front));
        QVERIFY(c->previewBack2->shown() && c->topBlackBarPrefs->shown()
            && c->topBlackBarPrefs2->shown());
        QVERIFY(!c->videoPreview->shown());
        // With no newest clip there is nothing to play, send or delete, so these controls must be
        // both hidden and unwired.
        for (auto* control : { c->btnPreview, c->btnSendTo999, c->btnDelete, c->checkboxNotify0,
                 c->buttonPrev, c->buttonNext, c->novideosaved2, c->btnStop })
            QVERIFY2(hiddenAndUnwired(control), qPrintable(control->objectName()));

        // With a newest clip: play (local), send and delete; switches left as they were.
        m.state()._videoIDNewest = QStringLiteral("file:///tmp/x.mp4");
        // The switches are put up by hand because page entry does not touch them: hidden in the
        // first half, they must still be showing after the second entry.
        showVideoSwitches(*c, m.state());
        // A different play handler is planted first, so the check below proves that entry rewires
        // the button to local playback and doesn't merely find it already right.
        c->btnPreview->wire(QStringLiteral("onPreviewClickStreaming"));
        m.tap(c->initPickerSwitch00); // the current page's indicator runs its entry again
        QVERIFY(c->videoPreview->shown());
        QVERIFY(shownAndWired(c->btnPreview, "onPreviewClick"));
        QVERIFY(shownAndWired(c->btnSendTo999, "onShareClick"));
        QVERIFY(shownAndWired(c->btnDelete, "onBtnDeleteClick"));
        QVERIFY(shownAndWired(c->checkboxNotify0, "doCheckbox0Button"));
        QVERIFY(hiddenAndUnwired(c->btnStop));
    }

    void recordPageEntryRestoresTheViewfinder()
    {
        Main m;
        auto* c = m.c;
        m.state()._videoIDNewest = QStringLiteral("file:///tmp/x.mp4");
        m.tap(c->topmenuView);
        // Both labels are made here so that their removal can be seen: after the record page entry
        // the two holders must be null again.
        c->makeLabel(MainControls::Label::Advert, QStringLiteral("banner"));
        c->makeLabel(MainControls::Label::Caption, QStringLiteral("x.mp4"));
        m.tap(c->initRecordSwitch00); // hidden on the picker page: no effect
        QCOMPARE(m.state().onPickerPage, 1);
        m.tap(c->topmenuRecord);
        QCOMPARE(m.state().onPickerPage, 0);
        QVERIFY(shownAndWired(c->btnMainRecord2, "onBtnClickRec2"));
        QVERIFY(shownAndWired(c->revcam_2rear, "switchCam2"));
        QVERIFY(
            !c->btnSharephone->shown() && !c->previewBack2->shown() && !c->videoPreview->shown());
        for (auto* control : { c->btnPreview, c->btnSendTo999, c->btnDelete, c->btnStop })
            QVERIFY2(hiddenAndUnwired(control), qPrintable(control->objectName()));
        QVERIFY(!c->advertHolder() && !c->cdatesHolder());
        QVERIFY(c->initRecordSwitch00->shown() && !c->initPickerSwitch00->shown());
    }

    void twoCamerasFlipBetweenTheSurfaces()
    {
        Main m(2);
        auto& cameras = m.app.cameras;
        auto* c = m.c;
        // Entry prefers the front camera, which is device 1 of the two. The button on show is the
        // one for the opposite side, so revcam_2rear is up while the front camera runs.
        QCOMPARE(cameras.taken, QList<int> { 1 });
        QCOMPARE(m.state().cameraSide, QStringLiteral("front"));
        QCOMPARE(m.state().cameraCount, 2);
        QCOMPARE(cameras.attachedTo, &m.frontSink);
        QVERIFY(shownAndWired(c->revcam_2rear, "switchCam2"));
        QVERIFY(hiddenAndUnwired(c->revcam_2front));

        m.tap(c->revcam_2rear);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments; a one-element list does not need them.
        QCOMPARE(cameras.taken, (QList<int> { 1, 0 }));
        QCOMPARE(cameras.attachedTo, &m.rearSink);
        QVERIFY(shownAndWired(c->revcam_2front, "switchCam2"));
        QVERIFY(hiddenAndUnwired(c->revcam_2rear));
        QVERIFY(c->videoCamera->shown());

        m.tap(c->revcam_2front);
        QCOMPARE(cameras.taken, (QList<int> { 1, 0, 1 }));
        QCOMPARE(cameras.attachedTo, &m.frontSink);
        // One configuration per take: the entry and two flips make three, and each must carry the
        // same settings whichever camera is used.
        QCOMPARE(cameras.configured.size(), 3);
        for (const auto& config : cameras.configured)
            QCOMPARE(config, (CameraConfig { { 360, 240 }, 30, 80, 0, 15 }));
    }

    void oneCameraStaysOnCameraZero()
    {
        Main m(1);
        auto& cameras = m.app.cameras;
        auto* c = m.c;
        QCOMPARE(cameras.taken, QList<int> { 0 });
        QCOMPARE(m.state().cameraSide, QStringLiteral("rear"));
        QCOMPARE(cameras.attachedTo, &m.rearSink);
        // With a single camera the flip button is visible on entry but has no handler; it gets one
        // only from the record page entry below.
        QVERIFY(c->revcam_2front->shown() && !c->revcam_2front->wired());
        QVERIFY(!c->revcam_2rear->shown());
        QVERIFY(!c->msg_noCamera->shown());

        m.tap(c->topmenuRecord);
        QVERIFY(shownAndWired(c->revcam_2front, "switchCam2"));
        m.tap(c->revcam_2front);
        // Two takes in total, one from entry and one from the flip, so entering the record page
        // took none. The flip comes back to device 0, as there is no other, and the same button
        // stays up.
        QCOMPARE(cameras.taken, (QList<int> { 0, 0 }));
        QCOMPARE(cameras.attachedTo, &m.rearSink);
        QVERIFY(shownAndWired(c->revcam_2front, "switchCam2"));
    }

    void noCameraShowsANoticeAndStillRecords()
    {
        Main m(0);
        QVERIFY(m.c->msg_noCamera->shown());
        QVERIFY(m.app.cameras.taken.isEmpty());
        QVERIFY(!m.app.cameras.attachedTo);
        // Nothing to flip to, on entry or after a record page entry.
        const auto noFlip = [&] {
            // Evaluated afresh at each call, so the same check serves before and after the record
            // page entry.
            return hiddenAndUnwired(m.c->revcam_2front) && hiddenAndUnwired(m.c->revcam_2rear);
        };
        QVERIFY(noFlip());
        m.tap(m.c->topmenuRecord);
        QVERIFY(noFlip());
        m.tap(m.c->btnMainRecord2);
        // Recording goes through the camera application, not the app's own viewfinder, so it
        // launches even with no camera to preview. The button then stays hidden while an answer is
        // pending.
        QCOMPARE(m.app.cameraApp.launches, 1);
        QVERIFY(hiddenAndUnwired(m.c->btnMainRecord2));
    }

    void captureMovesPlaysSnapshotsAndEnds()
    {
        Main m;
        auto* c = m.c;
        const auto clip = m.capture(QStringLiteral("VID_0001.mp4"));
        QVERIFY(!clip.nativePath.isEmpty());
        m.record(clip);
        // The capture is renamed after this id: VID_0001.mp4 becomes the eight characters plus
        // ".mp4" in the same folder. State holds the result twice, as a native path and as a file
        // URL string, and the two must name the same file.
        const auto id = m.state().movieName;
        QCOMPARE(id.size(), 8);
        const auto moved = QDir(m.documents()).filePath(id + QStringLiteral(".mp4"));
        QCOMPARE(m.state()._videoIDNewestPath, moved);
        QCOMPARE(m.state()._videoIDNewest, QUrl::fromLocalFile(moved).toString());
        QCOMPARE(m.state()._currentFile, m.state()._videoIDNewest);
        QVERIFY(QFile::exists(moved));
        // The clip is moved, not copied, so the camera application's name must be gone.
        QVERIFY(!QFile::exists(clip.nativePath));
        QVERIFY(c->debugBox2->text().contains(clip.relativePath));
        QVERIFY(shownAndWired(c->btnStop, "onStop3Click"));
        QVERIFY(hiddenAndUnwired(c->btnPreview) && hiddenAndUnwired(c->revcam_2rear));
        QVERIFY(c->videoPreview->shown() && c->previewBack2->shown());
        QVERIFY(!c->cdatesHolder());

        // The snapshot: green where the picture does not reach.
        const auto thumb = QDir(m.documents()).filePath(id + QStringLiteral(".jpg"));
        // The path is known at once, but the image is written later, hence the wait for the file.
        QCOMPARE(m.state().thisThumbPath, thumb);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(thumb), 10000);
        const QImage snapshot(thumb);
        QCOMPARE(snapshot.size(), QSize(480, 320));
        // The points lie near the right edge, towards the lower right and near the bottom edge of
        // the 480 by 320 image, outside the picture. The limits leave a margin because JPEG is
        // lossy and pure green need not come back as exactly 0, 255, 0.
        for (const QPoint p : { QPoint(470, 10), QPoint(400, 300), QPoint(10, 310) }) {
            const QColor pixel = snapshot.pixelColor(p);
            QVERIFY2(pixel.green() > 230 && pixel.red() < 25 && pixel.blue() < 25,
                qPrintable(pixel.name()));
        }

        // The clip plays to its end: the preview page comes up.
        QTRY_VERIFY_WITH_TIMEOUT(!c->btnStop->shown(), 15000);
        QVERIFY(shownAndWired(c->btnPreview, "onPreviewClick"));
        QVERIFY(shownAndWired(c->btnSendTo999, "onShareClick"));
        QVERIFY(shownAndWired(c->btnDelete, "onBtnDeleteClick"));
        QVERIFY(shownAndWired(c->buttonPrev, "onClickPrevButton"));
        QVERIFY(shownAndWired(c->buttonNext, "onClickNextButton"));
        QVERIFY(shownAndWired(c->checkboxNotify0, "doCheckbox0Button"));
        QVERIFY(c->notifyMe0->shown() && c->makePublic0->shown());
        QVERIFY(c->previewBack->shown());
        // The picker indicator lights up after playback although onPickerPage stays 0: the preview
        // page borrows the indicator without counting as the picker page.
        QVERIFY(c->initPickerSwitch00->shown() && !c->initRecordSwitch00->shown());
        QVERIFY(hiddenAndUnwired(c->btnMainRecord2));
        QCOMPARE(m.state().onPickerPage, 0);
    }

    void stopThenPlayAgain()
    {
        Main m;
        auto* c = m.c;
        m.record(m.capture(QStringLiteral("VID_0002.mp4")));
        QVERIFY(c->btnStop->shown());
        // Planted to tell two paths apart: Stop must leave this label in place, while the next
        // play must remove it.
        c->makeLabel(MainControls::Label::ViewCount, QStringLiteral("kept by Stop"));
        m.tap(c->btnStop);
        QVERIFY(hiddenAndUnwired(c->btnStop));
        QVERIFY(shownAndWired(c->btnPreview, "onPreviewClick"));
        QVERIFY(shownAndWired(c->buttonNext, "onClickNextButton"));
        QVERIFY(c->checkboxNotify0->shown());
        // Stopping early differs from playing to the end: the play controls return, but
        // previewBack stays hidden and the page indicators do not change.
        QVERIFY(!c->previewBack->shown());
        QVERIFY(c->initRecordSwitch00->shown()); // indicators left as they were
        QVERIFY(c->vcountHolder());

        m.tap(c->btnPreview);
        QVERIFY(c->cdatesHolder());
        // Replaying adds a caption with the clip's file name; the first playback, straight after a
        // capture, shows none.
        QCOMPARE(c->cdatesHolder()->text(), m.state().movieName + QStringLiteral(".mp4"));
        QVERIFY(!c->vcountHolder());
        QVERIFY(c->uploadProgressBack->shown() && c->preloader3->shown());
        QCOMPARE(c->previewBack->x(), -360.0);
        // Stop is already available while the progress overlay is still up. The overlay goes away
        // only once playback has started, which is awaited below.
        QVERIFY(shownAndWired(c->btnStop, "onStop3Click"));
        QVERIFY(hiddenAndUnwired(c->buttonPrev));
        QVERIFY(!c->btnPreview->shown() && !c->checkboxNotify0->shown());
        QTRY_VERIFY_WITH_TIMEOUT(!c->preloader3->shown(), 10000); // play started
        QVERIFY(!c->uploadProgressBack->shown());
    }

    void cancelAndErrorKeepThePreviousClip_data()
    {
        // The number selects the branch of the switch in the test, since the four outcomes are
        // signals with different arguments and cannot be stored as plain row data.
        QTest::addColumn<int>("outcome");
        QTest::newRow("canceled") << 0;
        QTest::newRow("failed") << 1;
        QTest::newRow("no file named") << 2;
        QTest::newRow("file gone") << 3;
    }

    void cancelAndErrorKeepThePreviousClip()
    {
        QFETCH(int, outcome);
        Main m;
        auto* c = m.c;
        // A good recording comes first so that there is a previous clip to lose.
        m.record(m.capture(QStringLiteral("VID_first.mp4")));
        const auto first = m.state()._videoIDNewest;
        const auto firstPath = m.state()._videoIDNewestPath;
        m.tap(c->topmenuRecord);
        // The button is tapped directly instead of through record(), because the answer here is
        // not always a completed clip.
        m.tap(c->btnMainRecord2);
        switch (outcome) {
        case 0:
            emit m.app.cameraApp.canceled();
            break;
        case 1:
            emit m.app.cameraApp.failed(QStringLiteral("camera busy"));
            break;
        case 2:
            // A default clip stands for a camera application that reports success but names no
            // file.
            emit m.app.cameraApp.completed({});
            break;
        case 3: {
            // The name is well formed, but the file is never created, so the move has nothing to
            // work on.
            const auto gone = QDir(m.documents()).filePath(QStringLiteral("VID_gone.mp4"));
            emit m.app.cameraApp.completed(
                { QStringLiteral("VID_gone.mp4"), gone, QUrl::fromLocalFile(gone) });
            break;
        }
        }
        QCOMPARE(m.state()._videoIDNewest, first);
        QVERIFY(QFile::exists(firstPath));
        // Whatever went wrong, the record page must come back ready for another attempt, with no
        // playback controls left over.
        QVERIFY(shownAndWired(c->btnMainRecord2, "onBtnClickRec2"));
        QVERIFY(shownAndWired(c->revcam_2rear, "switchCam2"));
        QVERIFY(hiddenAndUnwired(c->btnPreview) && hiddenAndUnwired(c->btnStop));
        QVERIFY(!c->debugBox2->text().isEmpty());
    }

    void twoCapturesLeaveTwoFiles()
    {
        Main m;
        m.record(m.capture(QStringLiteral("VID_a.mp4")));
        // Copied before the second recording, which overwrites the state with its own path. Each
        // capture gets a new id, so the first file must survive beside the second.
        const auto first = m.state()._videoIDNewestPath;
        m.tap(m.c->topmenuRecord);
        m.record(m.capture(QStringLiteral("VID_b.mp4")));
        const auto second = m.state()._videoIDNewestPath;
        QVERIFY(first != second);
        QVERIFY(QFile::exists(first) && QFile::exists(second));
        QCOMPARE(m.state()._videoIDNewest, QUrl::fromLocalFile(second).toString());
    }

    void moveReplacesAnExistingFile()
    {
        QTemporaryDir dir;
        const auto from = dir.filePath(QStringLiteral("VID.mp4"));
        const auto to = dir.filePath(QStringLiteral("abcd1234.mp4"));
        // Both files exist before the move, with different contents, so reading the target
        // afterwards shows which one won. Each QFile closes at the end of its pass, which flushes
        // the text before the move.
        for (const auto& [path, text] : { std::pair { from, "new" }, std::pair { to, "old" } }) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        QVERIFY(moveReplacing(from, to));
        QFile moved(to);
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), QByteArray("new"));
        // The source went away with the first move, so a repeat must report failure.
        QVERIFY(!moveReplacing(from, to)); // nothing left to move
        // Only the first match changes, even when it is a folder: "/a/VID/VID.mp4" becomes
        // "/a/x/VID.mp4" and keeps its file name. Text without a match comes back unchanged.
        QCOMPARE(replaceFirst("/a/VID/VID.mp4", "VID", "x"), QStringLiteral("/a/x/VID.mp4"));
        QCOMPARE(replaceFirst("/a/b.mp4", "VID", "x"), QStringLiteral("/a/b.mp4"));
    }

    void playWithoutAClipDoesNothing()
    {
        Main m;
        // Called through the handler table because the play button is hidden and unwired at this
        // point, so a tap would not reach the handler.
        m.screen->handlers().find(QStringLiteral("onPreviewClick"))();
        QVERIFY(!m.c->uploadProgressBack->shown());
        QVERIFY(!m.c->btnStop->shown());
    }

    void documentsFolderCount()
    {
        Main m;
        QDir docs(m.documents());
        // Three of these count: a.mp4, c.mov and d.flv. The suffix match is case-sensitive, which
        // drops b.MP4, and looks at the end of the name, which drops f.mp4.txt. The file in sub is
        // left out because subfolders are not searched.
        for (const auto* name : { "a.mp4", "b.MP4", "c.mov", "d.flv", "e.txt", "f.mp4.txt" }) {
            QFile file(docs.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(docs.mkpath(QStringLiteral("sub")));
        QFile nested(docs.filePath(QStringLiteral("sub/g.mp4")));
        QVERIFY(nested.open(QIODevice::WriteOnly));
        // Entering the picker page triggers the count, so the files must be in place before this
        // tap.
        m.tap(m.c->topmenuView);
        QTRY_COMPARE(m.c->debugBox1->text(), QStringLiteral("3 files found."));
        QCOMPARE(m.c->debugField1->text(), QStringLiteral("Files Founds:\na.mp4\nc.mov\nd.flv"));
    }

    void prefsPageShowsTheAccount_data()
    {
        QTest::addColumn<Rows>("account");
        QTest::addColumn<QString>("loggedIn");
        QTest::newRow("with a user name")
            << Rows { { "uid", "1" }, { "username", "Zoë" } } << "Logged in as: Zoë";
        // An account needs only a uid to reach the main screen; the missing user name is shown as
        // "Nobody".
        QTest::newRow("without one") << Rows { { "uid", "1" } } << "Logged in as: Nobody";
    }

    void prefsPageShowsTheAccount()
    {
        QFETCH(Rows, account);
        QFETCH(QString, loggedIn);
        Main m(2, account);
        auto* c = m.c;
        // The labels are filled in after entry while still fully transparent. Opening the settings
        // page only raises their opacity, and leaving it lowers it again.
        QTRY_COMPARE(c->usernameHolder->text(), loggedIn);
        QCOMPARE(c->versionHolder->text(), QStringLiteral("Version: 3.10"));
        QCOMPARE(c->usernameHolder->opacity(), 0.0);

        m.tap(c->topmenuSettings);
        QCOMPARE(c->usernameHolder->opacity(), 1.0);
        QCOMPARE(c->versionHolder->opacity(), 1.0);
        QVERIFY(shownAndWired(c->btn_mainLogout, "onBtnClickLogout"));
        QVERIFY(c->splashBg3->shown() && c->topBlackBarPrefs->shown());
        QVERIFY(!c->topBlackBarPrefs2->shown() && !c->videoCamera->shown());
        QVERIFY(c->initSettingsSwitch00->shown() && !c->initRecordSwitch00->shown());
        QVERIFY(hiddenAndUnwired(c->btnMainRecord2));
        QVERIFY(!c->btnSharephone->shown());

        m.tap(c->topmenuView);
        QCOMPARE(c->usernameHolder->opacity(), 0.0);
        QVERIFY(hiddenAndUnwired(c->btn_mainLogout));
    }

    void logoutForgetsTheAccountAndQuits()
    {
        Main m;
        // Logout must be selective, so the store is seeded with a video record, an account setting
        // and an unrelated setting before it runs.
        VideoRecords(m.app.store).insertVideoRecord("abcd1234", "file:///v.mp4", "1", "1");
        SettingsStore(m.app.store).insertSetting("email", "ann@example.com");
        SettingsStore(m.app.store).insertSetting("other", "kept");
        m.tap(m.c->topmenuSettings);
        m.tap(m.c->btn_mainLogout);
        // The fixture counts quit requests instead of ending the process, which lets the test go
        // on to inspect the store and start again.
        QTRY_COMPARE(m.app.appEvents.quitCalls, 1);
        // The uid, user name and email are gone; the unrelated row stays.
        QCOMPARE(m.app.settingsOnDisk(), (Rows { { "other", "kept" } }));
        // Empty until the lookup calls back, so "no answer yet" can be told apart from "no records
        // found".
        std::optional<QList<VideoRecord>> records;
        VideoRecords(m.app.store)
            .findByFilename(
                "file:///v.mp4", "1", &m.app.shell, [&](const auto& r) { records = r; });
        QTRY_VERIFY(records);
        QCOMPARE(records->size(), 1);

        // The next start finds no account.
        m.app.shell.start();
        // The screen is looked up again on each try, and its null check comes first because
        // HomeScreen may not exist yet.
        QTRY_VERIFY(
            m.app.screen<HomeScreen>() && m.app.screen<HomeScreen>()->btn_homeLogin->shown());
    }

    void aFailedLogoutSaysSoAndStays()
    {
        // Registered before the failure is provoked, because the broken statement logs a warning
        // that this test expects.
        allowAppWarnings(QRegularExpression(QStringLiteral("^statement failed")));
        Main m;
        m.tap(m.c->topmenuSettings);
        // The table is dropped only after the app has started and the settings page is open;
        // without it the account could not have been loaded, and logout is not wired on other
        // pages.
        m.app.store.exec(QStringLiteral("DROP TABLE settings"), {});
        m.tap(m.c->btn_mainLogout);
        QTRY_VERIFY(m.c->msg_logoutFailed->shown());
        QCOMPARE(m.app.appEvents.quitCalls, 0);
        QCOMPARE(m.app.shell.screenName(), QStringLiteral("MainScreen"));
    }
};

// Supplies main(). The moc file is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(TestMainScreen)
#include "tst_mainscreen.moc"
