/*
 * Drives the sending of a video clip end to end: a press on the send button uploads the current
 * clip as a multipart form, stores a record of it, and a later press shares the link of that
 * record. `Send` starts the app on its main screen against a scripted loopback server, puts clips
 * on disk, presses the button and reads back the requests, the records and the shared links. Two
 * bare TCP hosts replace that server where a test needs an upload that hangs or crawls. A test has
 * to check `screen` before anything else, since the setup reports failure by leaving it null.
 * Outcomes are read from the text of `debugBox1`, which is cleared before each press that is
 * waited on.
 */
#include "app/homescreen.h"
#include "app/mainscreen.h"
#include "controls/grouphelpers.h"
#include "sending/sendflow.h"
#include "sending/uploadsender.h"
#include "support/appfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

using Reply = LoopbackServer::Reply;
using Request = LoopbackServer::Request;

const QByteArray UploadPath = "/videobank/videogreetings/uservideos/uploader.php";
// Differs from the loopback server's own address, so a shared link shows whether it came from the
// account or from the default.
const QString Viewer = QStringLiteral("http://viewer.test/s/");

Rows fullAccount()
{
    return { { "uid", "77" }, { "username", "ann" }, { "viewerpage", Viewer } };
}

// The app on its MainScreen with the loopback server as service and upload host.
struct Send
{
    // Leaves `screen` null when the main screen is not reached or the account does not load. A
    // constructor cannot use QVERIFY to fail the test, so each test verifies `screen` itself
    // before it touches `state()` or `c`.
    explicit Send(Rows account = fullAccount(), int mediaPort = AppFixture::LoopbackMedia,
        bool serviceRefused = false, int timeoutMs = 5000, int uploadPort = AppFixture::SameAsMedia)
        : app(timeoutMs, serviceRefused, mediaPort, uploadPort)
    {
        // The script reads `uploadReply` anew on each request, so a test changes the host's next
        // answer just by assigning to that field. It captures `this`, so a Send has to stay where
        // it was built.
        app.server.setScript([this](const Request& request) {
            if (request.path() == UploadPath)
                return uploadReply;
            return Reply { 200, "resultMsg=ACCT_INVALID" };
        });
        screen = app.startOnMain(account);
        if (!screen)
            return;
        c = screen->controls();
        // The account loads arrive after entry; a press before them would send no uid.
        if (!app.senderLoaded(account))
            screen = nullptr;
        buttonsOnPreviewPage(*c);
    }

    MainState& state() { return screen->state(); }

    // A clip of random bytes in the documents folder, made the current clip.
    QByteArray clip(const QString& name, qsizetype size = 300 * 1024)
    {
        // Left uninitialized because the loop below writes every byte. Random content makes the
        // later comparison of the received body with these bytes meaningful.
        QByteArray bytes(size, Qt::Uninitialized);
        for (auto& byte : bytes)
            byte = char(QRandomGenerator::global()->bounded(256));
        const auto path = QDir(app.folders.documents()).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != size)
            return {};
        // Set only once the file is written in full, so a failed write returns an empty array and
        // leaves the former clip current. Path and URL go together: the tests look records up by
        // the URL, while the path names the file on disk. The QFile closes on return, which
        // flushes it before a press can read it.
        state()._videoIDNewestPath = path;
        state()._videoIDNewest = QUrl::fromLocalFile(path).toString();
        return bytes;
    }

    // Counts requests the server has received, answered or not: an upload whose reply is held is
    // already in the list. Other requests, such as those of the switches, are left out.
    [[nodiscard]] QList<Request> uploads() const
    {
        QList<Request> found;
        for (const auto& request : app.server.requests()) {
            if (request.path() == UploadPath)
                found.append(request);
        }
        return found;
    }

    // The records of `fileUrl` as a fresh read of the store finds them.
    QList<VideoRecord> records(const QString& fileUrl)
    {
        // The store answers through a callback, so the event loop runs here until it has. Both
        // locals are filled by reference from that callback.
        QList<VideoRecord> found;
        bool done = false;
        VideoRecords(app.store).findByFilename(
            fileUrl, app.shell.state()->thisSenderUID(), &app.shell, [&](const auto& rows) {
                found = rows;
                done = true;
            });
        // A store that stays silent yields one made-up row, not an empty list. Otherwise a test
        // that expects no records would pass without having had an answer.
        if (!QTest::qWaitFor([&] { return done; }, 5000))
            return { { -1, QStringLiteral("<store did not answer>"), {}, {}, {} } };
        return found;
    }

    // Presses send and waits for the upload's outcome in the diagnostic field.
    bool sendAndSettle()
    {
        // The text of an earlier press would end the wait below at once, for instance the "upload
        // error" of a first try when the same test presses again.
        c->debugBox1->setText({});
        c->btnSendTo999->tap();
        // True means only that the upload ended, well or badly; a test that cares which compares
        // `debugBox1` afterwards. It turns false when none of the three texts appears within
        // qWaitFor's default of five seconds.
        return QTest::qWaitFor([&] {
            const auto outcome = c->debugBox1->text();
            return outcome == u"upload complete" || outcome == u"upload error"
                || outcome == u"form post error";
        });
    }

    [[nodiscard]] bool panelHidden() const
    {
        return !c->uploadProgressBack->shown() && !c->preloader3->shown();
    }

    // Declared before `app`, so it is built first and destroyed last: the server script inside
    // `app` reads it for as long as the server lives.
    Reply uploadReply { 200, "upload complete", "text/plain" };
    AppFixture app;
    MainScreen* screen = nullptr;
    MainControls* c = nullptr;
};

// An upload host that takes every byte it is sent and never answers.
struct SilentHost
{
    // Listens without naming a port, so the system picks a free one, which the tests pass on from
    // `serverPort()`. Reading all that arrives keeps the sender from being held back, and the
    // count shows that the body is under way.
    SilentHost()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (auto* socket = server.nextPendingConnection()) {
                client = socket;
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                    [this, socket] { received += socket->readAll().size(); });
            }
        });
    }

    QTcpServer server;
    QPointer<QTcpSocket> client;
    qint64 received = 0;
};

// An upload host that takes bytes only as the test lets it, and never answers. Its small
// socket buffers hold the sender back soon after it stops reading.
struct GatedHost
{
    // Used twice per connection: as the limit of Qt's own read buffer and as the size asked of the
    // system's receive buffer.
    static constexpr qint64 Buffer = 64 * 1024;

    GatedHost()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (auto* socket = server.nextPendingConnection()) {
                client = socket;
                // Without this limit Qt would go on reading from the system into memory although
                // nobody takes the bytes, and the sender would never be held back.
                socket->setReadBufferSize(Buffer);
                socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, Buffer);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] { take(); });
            }
        });
    }

    // Takes `bytes` more, as they come.
    void let(qint64 bytes)
    {
        // The allowance adds up, and may be given before a client has connected. `take()` is
        // called directly because bytes already waiting in a full buffer may bring no further
        // `readyRead`.
        allowed += bytes;
        take();
    }

    QTcpServer server;
    QPointer<QTcpSocket> client;
    qint64 allowed = 0;

private:
    void take()
    {
        // Each read is capped by what is still allowed, so `allowed` never falls below zero. After
        // `let(1024 * 1024)` up to 1 MiB goes through in reads of 64 KiB at most; then the loop
        // stops and the rest stays in the buffers, which fill up and stall the sender.
        while (client && allowed > 0 && client->bytesAvailable() > 0)
            allowed -= client->read(std::min(allowed, Buffer)).size();
    }
};

} // namespace

// Holds no state of its own: a test that needs the app builds a `Send` on its stack, with fresh
// requests and settings. The slots ending in `_data` supply the rows for the test of the same
// name.
class TestSend : public QObject
{
    Q_OBJECT

private slots:
    void firstPressUploadsSecondPressShares()
    {
        Send s;
        QVERIFY(s.screen);
        // The subject is filled in from the account after the screen is up, so it is waited for
        // before the first press.
        QTRY_COMPARE(s.state().shareSubject, QStringLiteral("New video msg from ann"));
        const auto bytes = s.clip(QStringLiteral("k3x9a0qz.mp4"));
        QVERIFY(!bytes.isEmpty());
        const auto fileUrl = s.state()._videoIDNewest;

        QList<int> percentages;
        connect(s.c->txt_mc3, &Control::textChanged, this,
            [&] { percentages.append(s.c->txt_mc3->text().toInt()); });
        bool panelWhileUploading = false;
        // Overwritten at each change of the percentage, so it ends up telling whether the panel
        // was shown at the last one. It has to be sampled during the upload, because the panel is
        // hidden again by the time `sendAndSettle()` returns.
        connect(s.c->txt_mc3, &Control::textChanged, this,
            [&] { panelWhileUploading = s.c->uploadProgressBack->shown(); });

        QVERIFY(s.sendAndSettle());
        QCOMPARE(s.c->debugBox1->text(), QStringLiteral("upload complete"));
        QCOMPARE(s.app.shell.state()->sharePressed(), 1);
        QCOMPARE(s.state().shareMenuOn, 1);

        QCOMPARE(s.uploads().size(), 1);
        const auto upload = s.uploads().first();
        QVERIFY(upload.headers.value("content-type").startsWith("multipart/form-data"));
        const auto parts = upload.parts();
        QStringList names;
        for (const auto& part : parts)
            names.append(QString::fromUtf8(part.name));
        // The order counts as well as the names: the checks below take the file as the last part.
        QCOMPARE(names, QStringList({ "vid", "uid", "sendNotice", "sndr", "uploadfile" }));
        const auto vid = QString::fromUtf8(upload.partBody("vid"));
        QCOMPARE(vid.size(), 8);
        QCOMPARE(vid, s.state().thisVideoID);
        QCOMPARE(upload.partBody("uid"), QByteArray("77"));
        QCOMPARE(upload.partBody("sendNotice"), QByteArray("0"));
        QCOMPARE(upload.partBody("sndr"), QByteArray("ann"));
        QCOMPARE(parts.last().fileName, QByteArray("k3x9a0qz.mp4"));
        QCOMPARE(parts.last().contentType, QByteArray("video/mp4"));
        QVERIFY(parts.last().body == bytes);

        QVERIFY(!percentages.isEmpty());
        // Equal neighbours are accepted; a percentage that goes back is not.
        QVERIFY(std::is_sorted(percentages.begin(), percentages.end()));
        QCOMPARE(percentages.last(), 100);
        QVERIFY(panelWhileUploading);
        QVERIFY(s.panelHidden());
        QVERIFY(s.app.shareSheet.shared.isEmpty());

        const auto records = s.records(fileUrl);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().videoid, vid);
        QCOMPARE(records.first().filename, fileUrl);
        QCOMPARE(records.first().uploaded, QStringLiteral("1"));

        s.c->btnSendTo999->tap();
        QTRY_COMPARE(s.app.shareSheet.shared.size(), 1);
        const auto shared = s.app.shareSheet.shared.first();
        QCOMPARE(shared.subject, QStringLiteral("New video msg from ann"));
        QCOMPARE(shared.text, Viewer + QStringLiteral("?v=") + vid);
        QCOMPARE(shared.title, QStringLiteral("Share on:"));
        QCOMPARE(s.uploads().size(), 1);

        // A new app instance on the same files finds the record and shares at once.
        Store store(s.app.folders.privateStorage());
        // The second instance shares the files, network and addresses with the first but has a
        // share sheet of its own, so what it shares cannot be mistaken for the first one's. The
        // shell is declared last and so is destroyed before the objects it was handed.
        const ServiceClient service(s.app.network, s.app.service.addresses());
        FakeAppEvents events;
        RecordingBrowser browser;
        FakeCameras cameras;
        ScriptedCameraApp cameraApp;
        RecordingShareSheet sheet;
        ScriptedFileChooser chooser;
        PlayerThreads playerThreads;
        Shell shell({ store, service, events, browser, cameras, cameraApp, s.app.folders, sheet,
            chooser, playerThreads });
        shell.start();
        QTRY_VERIFY(qobject_cast<MainScreen*>(shell.screen()));
        auto* again = qobject_cast<MainScreen*>(shell.screen());
        QTRY_COMPARE(again->state().shareSubject, QStringLiteral("New video msg from ann"));
        // Waited for because a press before the viewer page has loaded would have no account
        // address to build the link from.
        QTRY_COMPARE(again->state().viewerpage, Viewer);
        // The new instance is told of the clip by its URL alone, with no path: that URL is what
        // the stored record is found by.
        again->state()._videoIDNewest = fileUrl;
        buttonsOnPreviewPage(*again->controls());
        again->controls()->btnSendTo999->tap();
        QTRY_COMPARE(sheet.shared.size(), 1);
        QCOMPARE(sheet.shared.first().text, Viewer + QStringLiteral("?v=") + vid);
        QCOMPARE(s.uploads().size(), 1);
    }

    void defaultsWithoutNameOrViewerPage()
    {
        // The account has a uid and nothing else, so the sender's name falls back to "a friend"
        // and the link to `/s/` on the service's own address.
        Send s(Rows { { "uid", "77" } });
        QVERIFY(s.screen);
        QVERIFY(!s.clip(QStringLiteral("a.mov")).isEmpty());
        QVERIFY(s.sendAndSettle());
        QCOMPARE(s.uploads().size(), 1);
        QCOMPARE(s.uploads().first().partBody("sndr"), QByteArray("a friend"));
        QCOMPARE(s.uploads().first().parts().last().contentType, QByteArray("video/quicktime"));
        s.c->btnSendTo999->tap();
        QTRY_COMPARE(s.app.shareSheet.shared.size(), 1);
        const auto shared = s.app.shareSheet.shared.first();
        QCOMPARE(shared.subject, QStringLiteral("New video msg from a friend"));
        QCOMPARE(
            shared.text, s.app.server.baseUrl() + QStringLiteral("/s/?v=") + s.state().thisVideoID);
    }

    void quotesAndLineBreaksInAFileNameStayInItsHeader()
    {
        Send s;
        QVERIFY(s.screen);
        // A name with quotes and a line break, which would end the header early if it were copied
        // as is. Expected are `"` as %22, carriage return as %0D and line feed as %0A; the colon
        // and the spaces stay. The count of five parts shows that the form still splits where it
        // should.
        const auto bytes = s.clip(QStringLiteral("say \"hi\"\r\nX-Evil: 1.flv"), 4096);
        QVERIFY(!bytes.isEmpty());
        QVERIFY(s.sendAndSettle());
        QCOMPARE(s.c->debugBox1->text(), QStringLiteral("upload complete"));
        const auto parts = s.uploads().first().parts();
        QCOMPARE(parts.size(), 5);
        QCOMPARE(parts.last().fileName, QByteArray("say %22hi%22%0D%0AX-Evil: 1.flv"));
        QCOMPARE(parts.last().contentType, QByteArray("video/x-flv"));
        QVERIFY(parts.last().body == bytes);
    }

    void percentage_data()
    {
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("shown");
        QTest::newRow("nothing sent") << qint64(0) << qint64(5000) << 0;
        // The share is rounded up: 1 of 1,000,000 is 0.0001 percent and shows as 1. By the same
        // rule 999 of 1000, or 99.9 percent, shows as 100 before the last byte has gone; only zero
        // bytes show as 0.
        QTest::newRow("1 of 1,000,000 rounds up") << qint64(1) << qint64(1000000) << 1;
        QTest::newRow("N-1 of N is not yet 100") << qint64(999999) << qint64(1000000) << 100;
        QTest::newRow("N-1 of 1000") << qint64(999) << qint64(1000) << 100;
        QTest::newRow("half") << qint64(512) << qint64(1024) << 50;
        QTest::newRow("everything") << qint64(1000000) << qint64(1000000) << 100;
        // 5 * 2^32 of 10 * 2^32 bytes. Neither number fits in 32 bits, where both would be cut
        // down to 0, so the sum has to be done in 64 bits throughout.
        QTest::newRow("beyond 4 GiB") << (qint64(5) << 32) << (qint64(10) << 32) << 50;
    }

    void percentage()
    {
        QFETCH(qint64, sent);
        QFETCH(qint64, total);
        QFETCH(int, shown);
        QCOMPARE(SendFlow::percentage(sent, total), shown);
    }

    void failedUploadsRecordNothing_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("refused connection") << "refused";
        QTest::newRow("HTTP 500") << "500";
        QTest::newRow("connection cut mid-body") << "cut";
        QTest::newRow("reply cut short") << "reset";
        QTest::newRow("missing file") << "missing";
        QTest::newRow("no current clip") << "noclip";
    }

    void failedUploadsRecordNothing()
    {
        allowAppWarnings(QRegularExpression(QStringLiteral("^upload of \\S+ failed")));
        QFETCH(QString, failure);
        const bool refused = failure == u"refused";
        // The port is fixed when the app is built, so a refused connection is the one failure this
        // test cannot mend later; the branch near the end expects it to fail again.
        Send s(fullAccount(), refused ? LoopbackServer::closedPort() : AppFixture::LoopbackMedia);
        QVERIFY(s.screen);
        QVERIFY(!s.clip(QStringLiteral("f.mp4")).isEmpty());
        const auto fileUrl = s.state()._videoIDNewest;
        const auto path = s.state()._videoIDNewestPath;
        if (failure == u"500")
            s.uploadReply = { 500, "broken", "text/plain" };
        // Status and text are those of a success, but the connection breaks off within the body.
        // Such a reply must not count as an upload that went through.
        if (failure == u"reset")
            s.uploadReply = { 200, "upload complete", "text/plain", Reply::Mode::ResetInBody };
        // The clip has 300 KiB, so a cut after 100 KiB falls in the middle of the file part.
        if (failure == u"cut")
            s.app.server.setCutAfter(100 * 1024);
        if (failure == u"missing")
            QVERIFY(QFile::remove(path));
        if (failure == u"noclip")
            s.state()._videoIDNewest = s.state()._videoIDNewestPath = QString();

        QVERIFY(s.sendAndSettle());
        const auto firstId = s.state().thisVideoID;
        QVERIFY(s.panelHidden());
        QVERIFY(s.records(fileUrl).isEmpty());
        // With no current clip a wrongly stored record would carry an empty file name, which the
        // lookup by the clip's URL would miss.
        QVERIFY(s.records(QString()).isEmpty());
        QVERIFY(s.app.shareSheet.shared.isEmpty());

        // Mend what failed; the next press uploads again, under a new id.
        s.uploadReply = { 200, "upload complete", "text/plain" };
        s.app.server.setCutAfter(0);
        // Writes the file anew and makes it current again, which mends both the removed file and
        // the cleared clip. The bytes are new too, so the last check tells this upload from the
        // failed one.
        const auto bytes = s.clip(QStringLiteral("f.mp4"));
        QVERIFY(s.sendAndSettle());
        QVERIFY(s.state().thisVideoID != firstId);
        if (refused) {
            QCOMPARE(s.c->debugBox1->text(), QStringLiteral("upload error"));
            QVERIFY(s.records(fileUrl).isEmpty());
            return;
        }
        QCOMPARE(s.c->debugBox1->text(), QStringLiteral("upload complete"));
        const auto records = s.records(fileUrl);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().videoid, s.state().thisVideoID);
        QVERIFY(s.uploads().last().partBody("uploadfile") == bytes);
    }

    void theUploadKeepsItsClipAndIdAndTakesNoSecondPress()
    {
        Send s;
        QVERIFY(s.screen);
        QVERIFY(!s.clip(QStringLiteral("first.mp4")).isEmpty());
        const auto firstUrl = s.state()._videoIDNewest;
        // The reply is held back, so the first upload stays unfinished for as long as the test
        // needs it to.
        s.uploadReply.mode = Reply::Mode::Hold;
        s.c->btnSendTo999->tap();
        QTRY_COMPARE(s.uploads().size(), 1);
        const auto firstId = QString::fromUtf8(s.uploads().first().partBody("vid"));

        // The same clip again while it uploads: ignored.
        s.c->btnSendTo999->tap();
        QVERIFY(s.records(firstUrl).isEmpty()); // the store has answered that press's turn

        // Another clip comes in and is sent while the first is still on its way.
        QVERIFY(!s.clip(QStringLiteral("second.mp4")).isEmpty());
        const auto secondUrl = s.state()._videoIDNewest;
        s.c->btnSendTo999->tap();
        QTRY_COMPARE(s.uploads().size(), 2);
        const auto secondId = QString::fromUtf8(s.uploads().last().partBody("vid"));
        QCOMPARE(s.uploads().last().parts().last().fileName, QByteArray("second.mp4"));

        // Only requests yet to come get this mode; the two held replies are let go by the call
        // below.
        s.uploadReply.mode = Reply::Mode::Normal;
        s.app.server.releaseHeld();
        QTRY_COMPARE(s.records(firstUrl).size(), 1);
        QTRY_COMPARE(s.records(secondUrl).size(), 1);
        QCOMPARE(s.records(firstUrl).first().videoid, firstId);
        QCOMPARE(s.records(secondUrl).first().videoid, secondId);
        // Still two: the second press on the first clip was dropped, not put off until its upload
        // had ended.
        QCOMPARE(s.uploads().size(), 2);
    }

    // A record that is not this account's, or whose video was deleted in the cloud, does
    // not share: the press uploads, and the next one shares the new link.
    void onlyThisAccountsLiveRecordShares_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("another account's record") << "99" << false;
        QTest::newRow("a record of a deleted video") << "77" << true;
    }

    void onlyThisAccountsLiveRecordShares()
    {
        QFETCH(QString, owner);
        QFETCH(bool, deleted);
        Send s;
        QVERIFY(s.screen);
        QVERIFY(!s.clip(QStringLiteral("mine.mp4")).isEmpty());
        const auto fileUrl = s.state()._videoIDNewest;
        VideoRecords records(s.app.store);
        // The account in use has uid 77. The record of owner 99 fails on the owner and the deleted
        // one on its mark, each with the other condition met, so a row tests one condition at a
        // time.
        records.insertVideoRecord(QStringLiteral("old12345"), fileUrl, QStringLiteral("1"), owner);
        if (deleted)
            records.markDeleted(QStringLiteral("old12345"));
        QVERIFY(s.sendAndSettle());
        QCOMPARE(s.c->debugBox1->text(), QStringLiteral("upload complete"));
        QCOMPARE(s.uploads().size(), 1);
        QVERIFY(s.app.shareSheet.shared.isEmpty());
        const auto vid = QString::fromUtf8(s.uploads().first().partBody("vid"));
        s.c->btnSendTo999->tap();
        QTRY_COMPARE(s.app.shareSheet.shared.size(), 1);
        // The link carries the id of the new upload, not `old12345`, although both records name
        // the same file.
        QCOMPARE(s.app.shareSheet.shared.first().text, Viewer + QStringLiteral("?v=") + vid);
        QCOMPARE(s.uploads().size(), 1);
    }

    // The upload host has an address of its own, apart from the media server's.
    void theUploadGoesToTheUploadHost()
    {
        // The media port is closed and only the upload port is served, so an upload sent to the
        // media address would be refused.
        Send s(fullAccount(), LoopbackServer::closedPort(), false, 5000, AppFixture::LoopbackMedia);
        QVERIFY(s.screen);
        QVERIFY(!s.clip(QStringLiteral("u.mp4")).isEmpty());
        QVERIFY(s.sendAndSettle());
        QCOMPARE(s.c->debugBox1->text(), QStringLiteral("upload complete"));
        QCOMPARE(s.uploads().size(), 1);
        QCOMPARE(Addresses::fromBuild().uploadBaseUrl,
            QStringLiteral("http://%1:%2")
                .arg(Addresses::fromBuild().mediaServerHost)
                .arg(Addresses::fromBuild().mediaPort));
    }

    // A page switch hides the panel mid-upload; the next bytes that go show it again, not
    // the next whole percent (tens of megabytes of a 5 GiB clip).
    void theNextBytesShowThePanelAgain()
    {
        // Declared before `s`, so the host outlives the app that is still uploading to it when the
        // test ends.
        GatedHost host;
        Send s(fullAccount(), host.server.serverPort(), false, 120000);
        QVERIFY(s.screen);
        const auto path = QDir(s.app.folders.documents()).filePath(QStringLiteral("long.mp4"));
        QFile file(path);
        // Sparse: the clip's size without its bytes on disk.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(5LL << 30));
        file.close();
        s.state()._videoIDNewestPath = path;
        s.state()._videoIDNewest = QUrl::fromLocalFile(path).toString();
        s.c->btnSendTo999->tap();
        QTRY_VERIFY(host.client && s.c->uploadProgressBack->shown());
        // Three rounds let through 3 MiB of 5 GiB, about 0.06 percent, which rounds up to 1 each
        // time. The percentage text therefore stays "1", and only the passing of bytes can bring
        // the panel back; a whole percent would take 51.2 MiB.
        for (int round = 0; round < 3; ++round) {
            s.c->uploadProgressBack->hide();
            host.let(1024 * 1024);
            QTRY_VERIFY2(s.c->uploadProgressBack->shown(), qPrintable(QString::number(round)));
            QCOMPARE(s.c->txt_mc3->text(), QStringLiteral("1"));
        }
    }

    // A fast link sends a clip's chunks far more often than a screen draws: the reports
    // come at most once a frame, and the last one is the whole.
    void theReportsComeOnceAFrameAtMost()
    {
        Send s;
        QVERIFY(s.screen);
        const auto path = QDir(s.app.folders.documents()).filePath(QStringLiteral("big.mp4"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QByteArray(40 * 1024 * 1024, 'v')) == 40 * 1024 * 1024);
        file.close();
        s.state()._videoIDNewestPath = path;
        s.state()._videoIDNewest = QUrl::fromLocalFile(path).toString();
        // Each report shows the panel; hidden at once, the next one shows it again.
        int reports = 0;
        // Hiding the panel in the handler fires the same signal again, but with the panel not
        // shown, so that nested call returns at once and nothing is counted twice.
        connect(s.c->uploadProgressBack, &Control::shownChanged, this, [&] {
            if (!s.c->uploadProgressBack->shown())
                return;
            ++reports;
            s.c->uploadProgressBack->hide();
        });
        QElapsedTimer clock;
        // Started before the press, so the time measured covers the whole upload and the limit
        // worked out from it is not too tight.
        clock.start();
        QVERIFY(s.sendAndSettle());
        const qint64 elapsedMs = clock.elapsed();
        QCOMPARE(s.c->debugBox1->text(), QStringLiteral("upload complete"));
        // The panel as the press shows it, the first report, one a frame after it, and the
        // last.
        const qint64 most = elapsedMs / UploadSender::ReportInterval.count() + 3;
        // With an interval of 20 ms, say, an upload of 200 ms would be allowed 200 / 20 + 3 = 13
        // reports. At least one is required as well, or a panel that never came up would pass.
        QVERIFY2(reports > 0 && reports <= most,
            qPrintable(QStringLiteral("%1 reports in %2 ms").arg(reports).arg(elapsedMs)));
        QCOMPARE(s.c->txt_mc3->text(), QStringLiteral("100"));
    }

    void leavingTheScreenStopsItsUpload()
    {
        SilentHost host;
        // The transfer timeout is far off: only the screen going can end the upload.
        Send s(fullAccount(), host.server.serverPort(), false, 120000);
        QVERIFY(s.screen);
        QVERIFY(!s.clip(QStringLiteral("gone.mp4")).isEmpty());
        s.c->btnSendTo999->tap();
        QTRY_VERIFY(host.client && host.received > 0);
        // Set up before the screen is left, so that a disconnect during the switch is not missed.
        QSignalSpy closed(host.client.data(), &QTcpSocket::disconnected);

        s.app.shell.goTo(ScreenId::Home);
        QTRY_VERIFY(s.app.screen<HomeScreen>());
        // `wait()` looks only for a further signal, so the count is checked first in case the
        // socket closed while the home screen was awaited. The 20 seconds stay well below the
        // transfer timeout of 120, which therefore cannot be what closed it.
        QVERIFY(closed.count() > 0 || closed.wait(20000));
    }

    void switchesTellTheServiceAndTravelWithTheUpload()
    {
        Send s;
        QVERIFY(s.screen);
        // Contains characters that have a meaning in a query. The targets below expect the space
        // as %20, `&` as %26 and `=` as %3D, so the name stays one value.
        s.state().movieName = QStringLiteral("ab c&d=1");
        showVideoSwitches(*s.c, s.state());
        const auto requestsTo = [&](const QByteArray& path) {
            QList<Request> found;
            for (const auto& request : s.app.server.requests()) {
                if (request.path() == path)
                    found.append(request);
            }
            return found;
        };

        s.c->checkboxNotify0->tap();
        QVERIFY(!s.c->checkboxNotify0->shown());
        QCOMPARE(s.c->checkboxNotify1->handlerName(), QStringLiteral("doCheckbox1Button"));
        // The first request is awaited before the next tap, so the two notices arrive in the order
        // in which they are compared below.
        QTRY_COMPARE(requestsTo("/process/processSendConfirm.cfm").size(), 1);
        s.c->checkboxNotify1->tap();
        QTRY_COMPARE(requestsTo("/process/processSendConfirm.cfm").size(), 2);
        QCOMPARE(s.state().sendNotice, 0);
        QVERIFY(s.c->checkboxNotify0->shown() && !s.c->checkboxNotify1->shown());
        const auto notices = requestsTo("/process/processSendConfirm.cfm");
        QCOMPARE(notices[0].method, QByteArray("POST"));
        QCOMPARE(notices[0].target,
            QByteArray("/process/processSendConfirm.cfm?vid=ab%20c%26d%3D1&uid=77&sendNotice=1"));
        QCOMPARE(notices[1].target,
            QByteArray("/process/processSendConfirm.cfm?vid=ab%20c%26d%3D1&uid=77&sendNotice=0"));
        // The values travel in the query alone; the POST has no body.
        QVERIFY(notices[0].body.isEmpty());

        s.state().movieName = QStringLiteral("k3x9a0qz");
        s.c->checkboxPublic0->tap();
        QTRY_COMPARE(requestsTo("/process/processMakePublic.cfm").size(), 1);
        QCOMPARE(requestsTo("/process/processMakePublic.cfm").first().target,
            QByteArray("/process/processMakePublic.cfm?vid=k3x9a0qz&uid=77&makePublic=1"));
        QCOMPARE(s.state().makePublicVal, 1);
        QCOMPARE(s.c->checkboxPublic1->handlerName(), QStringLiteral("doCheckboxPublic1Button"));

        // The notice chosen now goes with the next upload.
        s.c->checkboxNotify0->tap();
        QVERIFY(!s.clip(QStringLiteral("n.mp4")).isEmpty());
        QVERIFY(s.sendAndSettle());
        QCOMPARE(s.uploads().last().partBody("sendNotice"), QByteArray("1"));
    }

    void switchesFlipWithTheServiceDown()
    {
        allowAppWarnings(QRegularExpression(QStringLiteral("^/chk2/ failed")));
        Send s(fullAccount(), AppFixture::LoopbackMedia, true);
        QVERIFY(s.screen);
        showVideoSwitches(*s.c, s.state());
        s.c->checkboxNotify0->tap();
        s.c->checkboxPublic0->tap();
        // Compared at once, without waiting: the switches flip on the press itself and do not
        // depend on a reply. They also stay flipped when the request fails, and no status panel
        // comes up.
        QCOMPARE(s.state().sendNotice, 1);
        QCOMPARE(s.state().makePublicVal, 1);
        QVERIFY(s.c->checkboxNotify1->shown() && s.c->checkboxPublic1->shown());
        QVERIFY(!s.c->statusBg_main->shown());
        s.c->checkboxNotify1->tap();
        QCOMPARE(s.state().sendNotice, 0);
        QCOMPARE(s.c->checkboxNotify0->handlerName(), QStringLiteral("doCheckbox0Button"));
    }

    void aPressStopsTheBannerIndicatorAndOfflineOk()
    {
        Send s;
        QVERIFY(s.screen);
        // The controls are wired and shown by hand so that the press has something to undo; the
        // checks after the tap would otherwise hold from the start.
        s.c->btn_ok_offline2->wire(QStringLiteral("onButtonClickOKOffline2"));
        s.c->makeLabel(MainControls::Label::Advert, QStringLiteral("advert"))
            ->wire(QStringLiteral("onClickAdvert"));
        s.c->btnStop->show();
        s.c->btnSendTo999->show();
        s.c->btnSendTo999->wire(QStringLiteral("onShareClick"));
        s.c->btnSendTo999->tap();
        QVERIFY(!s.c->initPickerSwitch00->wired());
        QVERIFY(!s.c->btn_ok_offline2->wired());
        // The advert remains visible but no longer takes clicks, whereas the top menu, checked
        // below, keeps working.
        QVERIFY(s.c->advertHolder()->shown() && !s.c->advertHolder()->wired());
        QVERIFY(!s.c->btnStop->shown());
        QVERIFY(s.c->topmenuView->wired());
        // This test never makes a clip, so the press ends in the form error and no upload is
        // attempted.
        QTRY_COMPARE(s.c->debugBox1->text(), QStringLiteral("form post error"));
    }
};

QTEST_MAIN(TestSend)
#include "tst_send.moc"
