// The viewer page of a real upload, opened by a real headless browser: the page's own
// script reports into the DOM whether the clip plays and whether its view was reported, and
// the test reads the DOM back; the service's count shows what was counted. Screenshots at a
// phone's and a desktop's size are compared with reference images (tests/data/viewer/).

#include "serviceprocess.h"
#include "support/fixtureclip.h"

#include <QDirIterator>
#include <QFile>
#include <QHttpMultiPart>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <unistd.h>

namespace {

// Bounds a single network reply in finish() and also a whole browser run. When it runs out, the
// caller gets status 0 or a placeholder text, and the test fails on that instead of hanging.
constexpr int WaitMs = 30000;
// Four ffmpeg runs per clip; on a loaded machine they take far longer than one request.
constexpr int TranscodeWaitMs = 120000;

// The browser: PELUMO_CHROMIUM when set, else chromium on PATH.
QString findChromium()
{
    // An unset variable and an empty one both give an empty string here, so either falls back to
    // PATH. If that search finds nothing either, the result is empty, and initTestCase() turns it
    // into a failure.
    const QString given = qEnvironmentVariable("PELUMO_CHROMIUM");
    return given.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("chromium")) : given;
}

// Status 0 stands for no HTTP answer at all: the wait ran out, or the connection failed and the
// reply carries no status attribute to convert.
struct Fetched
{
    int status = 0;
    QByteArray body;
};

// Takes over the reply and deletes it on each way out, so the caller must not touch the pointer
// afterwards. The body is read before that happens.
Fetched finish(QNetworkReply* reply)
{
    std::unique_ptr<QNetworkReply> owner(reply);
    // qWaitFor keeps the event loop turning. The network manager lives in this same thread, so a
    // plain blocking wait would stop the very request it waits for.
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, WaitMs))
        return {};
    return { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll() };
}

// A clip whose every frame is the same picture, so a screenshot does not depend on the moment.
bool makeStillClip(const QString& path, const QString& size)
{
    QProcess ffmpeg;
    // Both inputs are generators with no end of their own. The "-t 1" stands after them and so
    // limits the output: at 15 frames a second, 15 equal frames with a steady tone.
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { "-v", "error", "-y", "-f", "lavfi", "-i", "smptebars=size=" + size + ":rate=15", "-f",
            "lavfi", "-i", "sine=frequency=440", "-t", "1", "-c:v", "libx264", "-preset",
            "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path });
    // waitForFinished() is false when ffmpeg cannot start as well as when the minute is over, so
    // the exit code is consulted only for a process that has ended.
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

// The share of pixels that differ clearly (by more than a faint anti-aliasing shade).
double differingShare(const QImage& actual, const QImage& expected)
{
    // Besides being a plain mismatch, unequal sizes would let the loops below read past the end of
    // the smaller image, which are bounded by the first image alone.
    if (actual.size() != expected.size())
        return 1.0;
    // In RGB32 each pixel is exactly one QRgb, which is what permits the casts of the line
    // pointers below, whatever format the PNG files were loaded in.
    const QImage a = actual.convertToFormat(QImage::Format_RGB32);
    const QImage b = expected.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // The channel that differs most decides. Green 100 against 141 gives 41 and counts as
            // differing, 100 against 140 gives 40 and does not, even if red and blue are off by 40
            // too.
            const int d = std::max({ std::abs(qRed(lineA[x]) - qRed(lineB[x])),
                std::abs(qGreen(lineA[x]) - qGreen(lineB[x])),
                std::abs(qBlue(lineA[x]) - qBlue(lineB[x])) });
            differing += d > 40 ? 1 : 0;
        }
    }
    // Needs a non-empty image, which the caller ensures by comparing the screenshot's size with
    // the window first. For 390x844, 329160 pixels, 3291 differing ones stay just under the
    // caller's limit of 0.01 and 3292 exceed it.
    return static_cast<double>(differing) / (static_cast<double>(a.width()) * a.height());
}

// The name goes between the quotes unescaped, so it must not contain a quote itself; the callers
// pass plain literals.
QHttpPart field(const char* name, const QByteArray& value)
{
    QHttpPart part;
    part.setHeader(
        QNetworkRequest::ContentDispositionHeader, QByteArray("form-data; name=\"") + name + '"');
    part.setBody(value);
    return part;
}

} // namespace

// Each test row starts a service process of its own, while the browser's path, the scratch
// directory and the network manager are shared by all rows. Accounts and clips are therefore
// created anew in each row.
class TestViewer : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once, before the other slots. A failure here ends the run, so the tests
    // can rely on the browser's path and the fixture clip.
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
        pelumo::ServiceProcess service;
        const QString site = QString::fromStdString(service.serviceUrl());
        const QString media = QString::fromStdString(service.mediaUrl());
        // An empty id means that no answer came or that it held no uid field. Stopping here gives
        // a clearer failure than an upload for nobody.
        const QString uid = signUp(site);
        QVERIFY(!uid.isEmpty());

        const QByteArray vid = "view1234";
        // This returns only when the WebM is served, so the fallback row can delete the MP4 below
        // and still leave the page something to play.
        QVERIFY2(uploadPlayable(media, vid, uid, m_clip), "the clip was never made playable");
        const QString clipUrl = media + QStringLiteral("/videobank/videogreetings/") + vid;
        if (withoutMp4) {
            // The file is looked up by name throughout the data directory, so the test does not
            // depend on how the service arranges its folders.
            QDirIterator files(QString::fromStdString(service.dataDir().string()),
                { QString::fromLatin1(vid + ".mp4") }, QDir::Files, QDirIterator::Subdirectories);
            QVERIFY(files.hasNext());
            QVERIFY(QFile::remove(files.next()));
            // Proves that the MP4 is really gone for clients. If it were still served, the
            // fallback row would merely repeat the first one.
            QCOMPARE(get(clipUrl + ".mp4").status, 404);
        }

        const QString page = site + QStringLiteral("/s/?v=") + vid;
        QTemporaryDir browser;
        const QString dom = dumpDom(page, browser.path());
        static const QRegularExpression rootTag(QStringLiteral("<html[^>]*>"));
        // Without a match the captured text is empty. The failure message then shows the start of
        // the whole output, which includes the text runBrowser() returns on a time-out.
        const QString root = rootTag.match(dom).captured();
        // The clip is short, so it may already be over when the DOM is dumped; both states show
        // that it played.
        QVERIFY2(root.contains(QStringLiteral("data-player=\"playing\""))
                || root.contains(QStringLiteral("data-player=\"ended\"")),
            qPrintable(root.isEmpty() ? dom.left(2000) : root));
        QVERIFY2(root.contains(QStringLiteral("data-video-size=\"320x240\"")), qPrintable(root));
        QVERIFY2(root.contains(QStringLiteral("data-view=\"reported\"")), qPrintable(root));
        // The browser's controls come once the clip plays.
        static const QRegularExpression videoTag(QStringLiteral("<video [^>]*>"));
        const QString video = videoTag.match(dom).captured();
        // The characters asked for on both sides keep longer attribute names out: neither
        // "controlslist" nor "data-controls" matches, while "controls" followed by a space, "=" or
        // ">" does.
        QVERIFY2(QRegularExpression(QStringLiteral("\\scontrols[\\s=>]")).match(video).hasMatch(),
            qPrintable(video));
        // The sender's name was given as "Ann <B>". Had the page inserted it as markup, the dump
        // would show an element here and not the escaped brackets.
        QVERIFY(dom.contains(QStringLiteral("A video message from Ann &lt;B&gt;")));
        QCOMPARE(viewCount(site, uid), QStringLiteral("1"));

        // The same browser again the same day is the same viewer; another browser is another.
        QVERIFY(rootTag.match(dumpDom(page, browser.path())).captured().contains("data-view"));
        QCOMPARE(viewCount(site, uid), QStringLiteral("1"));
        QTemporaryDir otherBrowser;
        // A new directory means a new profile, so nothing the first browser stored can identify
        // this one, and the count has to rise to 2.
        QVERIFY(rootTag.match(dumpDom(page, otherBrowser.path())).captured().contains("data-view"));
        QCOMPARE(viewCount(site, uid), QStringLiteral("2"));
    }

    void pageLooksAsDesigned_data()
    {
        QTest::addColumn<QString>("clipSize");
        QTest::addColumn<QSize>("window");
        QTest::newRow("landscape on a phone") << QStringLiteral("640x360") << QSize(390, 844);
        QTest::newRow("landscape on a desktop") << QStringLiteral("640x360") << QSize(1366, 768);
        QTest::newRow("portrait on a phone") << QStringLiteral("360x640") << QSize(390, 844);
        QTest::newRow("portrait on a desktop") << QStringLiteral("360x640") << QSize(1366, 768);
    }

    void pageLooksAsDesigned()
    {
        QFETCH(QString, clipSize);
        QFETCH(QSize, window);
        pelumo::ServiceProcess service;
        const QString site = QString::fromStdString(service.serviceUrl());
        const QString media = QString::fromStdString(service.mediaUrl());
        const QString uid = signUp(site);
        QVERIFY(!uid.isEmpty());
        // Two rows share each clip size, and m_dir outlives the rows, so ffmpeg makes each clip
        // once and the second row finds it by name.
        const QString clip = m_dir.filePath(clipSize + QStringLiteral(".mp4"));
        QVERIFY(QFile::exists(clip) || makeStillClip(clip, clipSize));
        QVERIFY2(uploadPlayable(media, "look1234", uid, clip), "the clip was never made playable");
        // The line beneath shows a fixed date and count.
        {
            // The connection object and its query live in this inner block because Qt wants no
            // user of a connection left when removeDatabase() is called after it.
            auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("look"));
            db.setDatabaseName(QString::fromStdString((service.dataDir() / "pelumo.db").string()));
            QVERIFY(db.open());
            // There is no WHERE clause: it changes every clip in the database, which suits a
            // service that has received a single upload.
            QVERIFY(QSqlQuery(db).exec(
                QStringLiteral("UPDATE clips SET created = 1700000000, views = 7")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("look"));

        // Gives for instance "landscape-390x844.png". Any size other than 640x360 is named
        // portrait, so another clip size needs a change here as well.
        const QString name
            = QStringLiteral("%1-%2x%3.png")
                  .arg(clipSize == QStringLiteral("640x360") ? QStringLiteral("landscape")
                                                             : QStringLiteral("portrait"))
                  .arg(window.width())
                  .arg(window.height());
        const QString shot = m_dir.filePath(name);
        const QString reference = QStringLiteral(PELUMO_TEST_DATA "/viewer/") + name;
        // A missing reference loads as a null image. The share then stays at 1.0, and the row
        // fails after its three attempts but leaves its screenshot behind.
        const QImage expected(reference);
        // The browser's own controls fade in over the playing clip for a moment, so the page
        // gets three chances to be caught without them.
        double share = 1.0;
        for (int attempt = 0; attempt < 3 && share > 0.01; ++attempt) {
            QVERIFY(screenshot(site + QStringLiteral("/s/?v=look1234"), window, shot));
            const QImage actual(shot);
            // Also catches a screenshot file that cannot be read, since a null image has no size.
            QCOMPARE(actual.size(), window);
            share = expected.isNull() ? 1.0 : std::min(share, differingShare(actual, expected));
        }
        if (share > 0.01) {
            const QString kept = QStringLiteral(PELUMO_SHOT_DIR "/") + name;
            QDir().mkpath(QStringLiteral(PELUMO_SHOT_DIR));
            // QFile::copy() refuses to overwrite, so a screenshot left by an earlier run has to go
            // first.
            QFile::remove(kept);
            QFile::copy(shot, kept);
            QFAIL(
                qPrintable(QStringLiteral("%1% of the pixels differ from %2; the screenshot is %3")
                               .arg(share * 100, 0, 'f', 1)
                               .arg(reference, kept)));
        }
    }

private:
    Fetched get(const QString& url) { return finish(m_network.get(QNetworkRequest(QUrl(url)))); }

    // The form is sent exactly as given, so the caller must have percent-encoded it already.
    Fetched post(const QString& url, const QByteArray& form)
    {
        QNetworkRequest request { QUrl(url) };
        request.setHeader(
            QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
        return finish(m_network.post(request, form));
    }

    QString signUp(const QString& site)
    {
        const auto signup = post(site + QStringLiteral("/signup2/"),
            "username=Ann+%3CB%3E&email=ann%40example.com&passwd=secret");
        return QUrlQuery(QString::fromUtf8(signup.body))
            .queryItemValue(QStringLiteral("uid"), QUrl::FullyDecoded);
    }

    QString viewCount(const QString& site, const QString& uid)
    {
        // The count is handled as text. The app's cloud list splits this field at ";", so a bare
        // "1" fits only an account with one clip.
        return QUrlQuery(
            QString::fromUtf8(post(site + QStringLiteral("/getvids/"), "uid=" + uid.toUtf8()).body))
            .queryItemValue(QStringLiteral("vcount"));
    }

    int upload(
        const QString& media, const QByteArray& vid, const QByteArray& uid, const QString& path)
    {
        // The request only borrows these parts, so they must outlive the reply. They do: finish()
        // deletes the reply before this function returns and frees them.
        auto multiPart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
        multiPart->append(field("vid", vid));
        multiPart->append(field("uid", uid));
        multiPart->append(field("sendNotice", "0"));
        multiPart->append(field("sndr", "Ann <B>"));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        QHttpPart clip;
        clip.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("video/mp4"));
        clip.setHeader(QNetworkRequest::ContentDispositionHeader,
            QByteArray("form-data; name=\"uploadfile\"; filename=\"clip.mp4\""));
        clip.setBody(file.readAll());
        multiPart->append(clip);
        const QUrl url(media + QStringLiteral("/videobank/videogreetings/uservideos/uploader.php"));
        return finish(m_network.post(QNetworkRequest(url), multiPart.get())).status;
    }

    // Uploads a clip and waits until both its sources are served.
    bool uploadPlayable(
        const QString& media, const QByteArray& vid, const QString& uid, const QString& path)
    {
        // A 200 only says that the upload was taken; the WebM is made afterwards, hence the
        // second, much longer wait.
        if (upload(media, vid, uid.toUtf8(), path) != 200)
            return false;
        const QString webm = media + QStringLiteral("/videobank/videogreetings/") + vid + ".webm";
        return QTest::qWaitFor([&] { return get(webm).status == 200; }, TranscodeWaitMs);
    }

    // The browser, headless, on the given profile, until it ends; its output.
    QString runBrowser(const QStringList& extra, const QString& profile)
    {
        // The profile directory is what makes two runs the same viewer or different ones. Autoplay
        // has to be allowed without a gesture because nobody clicks in a headless run.
        QStringList args = { "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + profile, "--autoplay-policy=no-user-gesture-required",
            "--virtual-time-budget=8000" };
        args += extra;
        // The browser's sandbox refuses to start as root.
        if (::geteuid() == 0)
            args.prepend(QStringLiteral("--no-sandbox"));
        QProcess browser;
        // The output is searched as the page's DOM, so the browser's messages on standard error
        // must not be mixed into it.
        browser.setProcessChannelMode(QProcess::SeparateChannels);
        browser.start(m_chromium, args);
        if (!browser.waitForFinished(WaitMs)) {
            browser.kill();
            // Waits for the killed process to be gone, because the caller deletes the profile
            // directory soon afterwards.
            browser.waitForFinished(5000);
            return QStringLiteral("<browser did not finish in time>");
        }
        return QString::fromUtf8(browser.readAllStandardOutput());
    }

    // The page's DOM once the browser's virtual clock has run the page for a while.
    QString dumpDom(const QString& url, const QString& profile)
    {
        return runBrowser({ "--dump-dom", url }, profile);
    }

    // The page once its one-second clip has played to its end, on a fresh profile.
    bool screenshot(const QString& url, QSize window, const QString& path)
    {
        QTemporaryDir profile;
        runBrowser(
            { "--hide-scrollbars",
                QStringLiteral("--window-size=%1,%2").arg(window.width()).arg(window.height()),
                "--screenshot=" + path, url },
            profile.path());
        return QFile::exists(path);
    }

    QString m_chromium;
    QTemporaryDir m_dir;
    QString m_clip;
    QNetworkAccessManager m_network;
};

// No GUI application is needed: QImage works without one, and the browser is a separate process.
QTEST_GUILESS_MAIN(TestViewer)
#include "tst_viewer.moc"
