// The viewer page of a real upload, opened by a real headless browser: the page's own
// script reports into the DOM whether the clip plays, and the test reads the DOM back.

#include "serviceprocess.h"
#include "support/fixtureclip.h"

#include <QDirIterator>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <unistd.h>

namespace {

constexpr int WaitMs = 30000;
// Four ffmpeg runs per clip; on a loaded machine they take far longer than one request.
constexpr int TranscodeWaitMs = 120000;

// The browser: PELUMO_CHROMIUM when set, else chromium on PATH.
QString findChromium()
{
    // A given path is used as it stands. With neither the variable nor chromium on PATH the result
    // is empty, which initTestCase turns into a failure.
    const QString given = qEnvironmentVariable("PELUMO_CHROMIUM");
    return given.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("chromium")) : given;
}

// Status 0 means that no HTTP answer came, so it fails a comparison with any real status.
struct Fetched
{
    int status = 0;
    QByteArray body;
};

// Takes ownership of the reply and blocks while the event loop runs. An HTTP error still comes
// back with its status and body; a timeout gives an empty Fetched.
Fetched finish(QNetworkReply* reply)
{
    std::unique_ptr<QNetworkReply> owner(reply);
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, WaitMs))
        return {};
    return { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll() };
}

QHttpPart field(const char* name, const QByteArray& value)
{
    QHttpPart part;
    part.setHeader(
        QNetworkRequest::ContentDispositionHeader, QByteArray("form-data; name=\"") + name + '"');
    part.setBody(value);
    return part;
}

} // namespace

// The clip and the network manager are shared by the data rows; the service is not.
class TestViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_chromium = findChromium();
        QVERIFY2(!m_chromium.isEmpty(),
            "chromium is not installed (scripts/install-deps installs it; PELUMO_CHROMIUM "
            "names another binary)");
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(makeFixtureClip(m_clip, 2.0));
    }

    void pagePlaysInBrowser_data()
    {
        QTest::addColumn<bool>("withoutMp4");
        QTest::newRow("mp4") << false;
        // As a browser without H.264 would: the page's second source must carry it.
        QTest::newRow("webm fallback") << true;
    }

    void pagePlaysInBrowser()
    {
        QFETCH(bool, withoutMp4);
        // Each row has a service of its own, so both can use the same email and clip id, and the
        // file removed in one row is not missing in the other.
        pelumo::ServiceProcess service;
        const QString site = QString::fromStdString(service.serviceUrl());
        const QString media = QString::fromStdString(service.mediaUrl());

        // The name decodes to "Ann <B>". Its markup characters are there for the last check, which
        // wants them escaped in the page.
        const auto signup = post(site + QStringLiteral("/signup2/"),
            "username=Ann+%3CB%3E&email=ann%40example.com&passwd=secret");
        QCOMPARE(signup.status, 200);
        const QString uid = QUrlQuery(QString::fromUtf8(signup.body))
                                .queryItemValue(QStringLiteral("uid"), QUrl::FullyDecoded);
        QVERIFY2(!uid.isEmpty(), signup.body.constData());

        const QByteArray vid = "view1234";
        QCOMPARE(upload(media, vid, uid.toUtf8()), 200);
        const QString clipUrl = media + QStringLiteral("/videobank/videogreetings/") + vid;
        // An accepted upload is not yet playable, so the .webm is polled until it is served. The
        // fallback row has no other source left once its mp4 is removed.
        QVERIFY2(
            QTest::qWaitFor([&] { return get(clipUrl + ".webm").status == 200; }, TranscodeWaitMs),
            "the clip was never made playable");
        if (withoutMp4) {
            // Searched by name, so the test does not depend on the service's folder layout. The
            // 404 below proves that the mp4 is gone; otherwise this row could pass by playing it.
            QDirIterator files(QString::fromStdString(service.dataDir().string()),
                { QString::fromLatin1(vid + ".mp4") }, QDir::Files, QDirIterator::Subdirectories);
            QVERIFY(files.hasNext());
            QVERIFY(QFile::remove(files.next()));
            QCOMPARE(get(clipUrl + ".mp4").status, 404);
        }

        const QString dom = dumpDom(site + QStringLiteral("/s/?v=") + vid);
        // Only the root tag is searched, as the player's state is reported in its attributes. The
        // same words inside the page's script would prove nothing.
        static const QRegularExpression rootTag(QStringLiteral("<html[^>]*>"));
        const QString root = rootTag.match(dom).captured();
        // A short clip may be over by the time the DOM is dumped, so "ended" counts as played too.
        // Without a root tag the message shows the start of the output instead.
        QVERIFY2(root.contains(QStringLiteral("data-player=\"playing\""))
                || root.contains(QStringLiteral("data-player=\"ended\"")),
            qPrintable(root.isEmpty() ? dom.left(2000) : root));
        QVERIFY2(root.contains(QStringLiteral("data-video-size=\"320x240\"")), qPrintable(root));
        QVERIFY(dom.contains(QStringLiteral("A video message from Ann &lt;B&gt;")));
    }

private:
    Fetched get(const QString& url) { return finish(m_network.get(QNetworkRequest(QUrl(url)))); }

    Fetched post(const QString& url, const QByteArray& form)
    {
        // The braces matter: with round brackets this line would declare a function.
        QNetworkRequest request { QUrl(url) };
        request.setHeader(
            QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
        return finish(m_network.post(request, form));
    }

    // Returns the HTTP status, or 0 when the clip cannot be opened or no answer comes, so the
    // caller's check for 200 covers these cases too.
    int upload(const QString& media, const QByteArray& vid, const QByteArray& uid)
    {
        auto multiPart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
        multiPart->append(field("vid", vid));
        multiPart->append(field("uid", uid));
        multiPart->append(field("sendNotice", "0"));
        multiPart->append(field("sndr", "Ann <B>"));
        QFile file(m_clip);
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        QHttpPart clip;
        clip.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("video/mp4"));
        clip.setHeader(QNetworkRequest::ContentDispositionHeader,
            QByteArray("form-data; name=\"uploadfile\"; filename=\"clip.mp4\""));
        clip.setBody(file.readAll());
        multiPart->append(clip);
        const QUrl url(media + QStringLiteral("/videobank/videogreetings/uservideos/uploader.php"));
        // The request reads from the multipart while it is being sent. finish blocks until the
        // reply is done, so the multipart outlives the transfer.
        return finish(m_network.post(QNetworkRequest(url), multiPart.get())).status;
    }

    // The page's DOM once the browser's virtual clock has run the page for a while.
    QString dumpDom(const QString& url)
    {
        // A fresh profile keeps cache and settings of earlier runs out. It is declared before the
        // process, so it is removed after the process object is gone.
        QTemporaryDir profile;
        // The autoplay flag lets the clip start without a click, and the time budget gives the
        // page 8000 ms of virtual time before its DOM goes to stdout.
        QStringList args = { "--headless", "--disable-gpu", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + profile.path(), "--autoplay-policy=no-user-gesture-required",
            "--virtual-time-budget=8000", "--dump-dom", url };
        // The browser's sandbox refuses to start as root.
        if (::geteuid() == 0)
            args.prepend(QStringLiteral("--no-sandbox"));
        QProcess browser;
        // Keeps the browser's log messages on stderr out of the DOM text.
        browser.setProcessChannelMode(QProcess::SeparateChannels);
        browser.start(m_chromium, args);
        if (!browser.waitForFinished(WaitMs)) {
            browser.kill();
            browser.waitForFinished(5000);
            // This text has no html tag, so the caller's check fails and prints it as the reason.
            return QStringLiteral("<browser did not finish in time>");
        }
        return QString::fromUtf8(browser.readAllStandardOutput());
    }

    QString m_chromium;
    QTemporaryDir m_dir;
    QString m_clip;
    QNetworkAccessManager m_network;
};

QTEST_GUILESS_MAIN(TestViewer)
#include "tst_viewer.moc"
