// The app killed with SIGKILL at chosen moments of its account writes and of an upload;
// the store it leaves must open and hold the old state or the new one, never a mix.

#include "store/settingsstore.h"
#include "store/store.h"
#include "store/videorecords.h"
#include "support/loopbackserver.h"
#include "support/sqlfile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using Rows = QList<std::pair<QString, QString>>;
using Reply = LoopbackServer::Reply;

namespace {

// The server scripts and the upload count both match on this path, so the request that gets held
// is also the one that gets counted.
const QByteArray UploadPath = "/videobank/videogreetings/uservideos/uploader.php";
// Upper limit of one wait. The waits end as soon as their condition holds, so only a failing run
// takes this long.
constexpr int WaitMs = 20000;

// All five values differ from those a sign-up writes (uid 111 against 4243, rectime 30 against
// 45), so a store with rows of both accounts equals neither expected list.
const Rows OldAccount = { { "uid", "111" }, { "username", "old" }, { "rectime", "30" },
    { "viewerpage", "http://old.test/s/" }, { "email", "old@example.com" } };
// What a log-out leaves: the account keys are gone, other settings stay.
const Rows LoggedOut = { { "misc", "kept" } };

// One run of the harness on a store folder, killed when `killAt` turns up on its stdout.
class Victim
{
public:
    // Store gets only the private directory, while sqlExec and settingsIn get this full path, so
    // the file name here must be the one Store opens there.
    explicit Victim(const QString& folder)
        : m_folder(folder)
        , m_storeFile(QDir(folder).filePath(QStringLiteral("private/pelumo03071.db")))
    {
        QDir(folder).mkpath(QStringLiteral("private"));
    }

    // A failed QVERIFY leaves the test before kill9. The tests declare the victim after the
    // temporary folder and the server, so a harness still running is ended here before either of
    // those goes.
    ~Victim()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    [[nodiscard]] QString storeFile() const { return m_storeFile; }

    // Writes the starting rows through the app's own store code.
    bool seed(const Rows& rows)
    {
        // This Store lives only for the call, so it is gone before the trigger is added and the
        // harness starts.
        Store store(QFileInfo(m_storeFile).path());
        bool opened = false;
        bool done = false;
        QObject context;
        store.openStore(&context, [&](const StoreResult& r) { opened = r.ok; });
        SettingsStore(store).appendAccount(rows);
        // The append is given no callback here, so this query marks its end. That relies on the
        // store running its requests in the order they were made.
        store.exec(
            QStringLiteral("SELECT 1"), {}, &context, [&](const StoreResult&) { done = true; });
        // The left side waits first, so `opened` is read only after the callbacks have had their
        // time to run.
        return QTest::qWaitFor([&] { return done; }, WaitMs) && opened;
    }

    void start(const LoopbackServer& server, const QString& action, const QString& clip = {})
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        // stderr passes through to the test's own stderr; stdout stays readable here, since the
        // kill moments are read from it.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Connected before the start so that no output is missed. A line that has arrived only in
        // part stays in the buffer until its newline comes, so a marker is never matched on half a
        // line.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine())
                m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
        });
        m_process.start(QStringLiteral(PELUMO_CRASHAPP),
            { m_folder, server.baseUrl(), QString::number(server.port()), action, clip });
    }

    // Lines are kept for the whole run, so a marker printed before the wait began still counts.
    // Matching the prefix lets a marker line carry more text.
    [[nodiscard]] bool said(const QString& prefix) const
    {
        return std::any_of(
            m_lines.begin(), m_lines.end(), [&](const QString& l) { return l.startsWith(prefix); });
    }

    // Waiting runs the event loop, which also delivers the harness's output. An early exit of the
    // harness ends the wait at once, and the second call of `moment` then tells whether the moment
    // came or the process just ended.
    bool waitFor(const std::function<bool()>& moment)
    {
        return QTest::qWaitFor(
                   [&] { return moment() || m_process.state() == QProcess::NotRunning; }, WaitMs)
            && moment();
    }

    // SIGKILL, as a crash or the system ending the app would.
    bool kill9()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        // Death by a signal is reported as CrashExit. A harness that had already ended by itself
        // gives NormalExit and so false, which keeps a case from passing when the kill came too
        // late.
        return m_process.waitForFinished(WaitMs) && m_process.exitStatus() == QProcess::CrashExit;
    }

    [[nodiscard]] QStringList lines() const { return m_lines; }

private:
    QString m_folder;
    QString m_storeFile;
    QProcess m_process;
    QStringList m_lines;
};

// Makes the harness's store stop inside the statement that fires the trigger.
QString stopAfter(const QString& event, const QString& when = {})
{
    // For "INSERT ON settings" and "NEW.keyName = 'uid'" this gives: CREATE TRIGGER stop AFTER
    // INSERT ON settings WHEN NEW.keyName = 'uid' BEGIN SELECT crash_point('INSERT ON settings');
    // END. The connection that fires it must provide crash_point. Without a condition, the first
    // row touched fires it.
    return QStringLiteral("CREATE TRIGGER stop AFTER %1 %2 BEGIN SELECT crash_point('%1'); END")
        .arg(event, when.isEmpty() ? QString() : QStringLiteral("WHEN ") + when);
}

// The store, reopened by the app's own code after the crash, still opens and reads.
bool reopens(const QString& folder)
{
    // `folder` is the private directory itself, not the folder given to Victim.
    Store store(folder);
    std::optional<bool> opened;
    std::optional<QString> check;
    QObject context;
    store.openStore(&context, [&](const StoreResult& r) { opened = r.ok; });
    store.exec(QStringLiteral("PRAGMA integrity_check"), {}, &context, [&](const StoreResult& r) {
        // A failed query stores its error text, so the wait ends at once and the comparison with
        // "ok" fails, instead of running into the time limit.
        check = r.ok && !r.rows.isEmpty() ? r.rows.first().first().toString() : r.error;
    });
    return QTest::qWaitFor([&] { return check.has_value(); }, WaitMs) && opened.value_or(false)
        && *check == u"ok";
}

} // namespace

// Lets Rows be a test data column. The alias is needed here: the comma inside the pair type would
// split the macro's argument in two.
Q_DECLARE_METATYPE(Rows)

class TestCrash : public QObject
{
    Q_OBJECT

private slots:
    // A kill before the write is complete expects `before` again; only the "settled" rows expect
    // the new account.
    void accountWrites_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<Rows>("before");
        QTest::addColumn<QString>("trigger"); // empty: no stop inside the store
        QTest::addColumn<QString>("killAt"); // "held": while the service holds its answer
        QTest::addColumn<Rows>("after");

        // The lists are compared in order, so the kept setting comes first and the account rows
        // follow in the order they are written. The email is not in the server's answer.
        const Rows loggedIn = LoggedOut
            + Rows { { "uid", "4242" }, { "username", "Ann" }, { "rectime", "60" },
                  { "viewerpage", "http://v.test/s/" }, { "email", "new@example.com" } };
        // The old account's rows must all be gone, as a sign-up resets the settings before it
        // writes.
        const Rows signedUp
            = { { "uid", "4243" }, { "rectime", "45" }, { "viewerpage", "http://v.test/s/" },
                  { "username", "newname" }, { "email", "new@example.com" } };
        // Earlier statements of the same write have run by these stops: unless the write is
        // one transaction, a kill there leaves a mix.
        const QString uid = stopAfter("INSERT ON settings", "NEW.keyName = 'uid'");
        const QString username = stopAfter("INSERT ON settings", "NEW.keyName = 'username'");
        // The email is the last row of both writes, so one trigger serves log-in and sign-up.
        const QString last = stopAfter("INSERT ON settings", "NEW.keyName = 'email'");

        QTest::newRow("log-in: answer held") << "login" << LoggedOut << ""
                                             << "held" << LoggedOut;
        QTest::newRow("log-in: inside the second row")
            << "login" << LoggedOut << username << "point" << LoggedOut;
        QTest::newRow("log-in: inside the last row")
            << "login" << LoggedOut << last << "point" << LoggedOut;
        QTest::newRow("log-in: settled") << "login" << LoggedOut << ""
                                         << "settled" << loggedIn;

        QTest::newRow("sign-up: answer held") << "signup" << OldAccount << ""
                                              << "held" << OldAccount;
        // Fires on the first deleted row. Reopening must bring back what the unfinished
        // transaction had deleted.
        QTest::newRow("sign-up: inside the reset")
            << "signup" << OldAccount << stopAfter("DELETE ON settings") << "point" << OldAccount;
        QTest::newRow("sign-up: inside the first row")
            << "signup" << OldAccount << uid << "point" << OldAccount;
        QTest::newRow("sign-up: inside the last row")
            << "signup" << OldAccount << last << "point" << OldAccount;
        QTest::newRow("sign-up: settled") << "signup" << OldAccount << ""
                                          << "settled" << signedUp;
    }

    void accountWrites()
    {
        QFETCH(QString, action);
        QFETCH(Rows, before);
        QFETCH(QString, trigger);
        QFETCH(QString, killAt);
        QFETCH(Rows, after);

        QTemporaryDir dir;
        LoopbackServer server;
        const bool hold = killAt == u"held";
        server.setScript([hold](const LoopbackServer::Request& request) {
            if (request.path() == "/login/")
                return Reply { 200,
                    "resultMsg=LOGIN_VALID&uid=4242&username=Ann&rectime=60&viewerpage="
                    "http%3A%2F%2Fv.test%2Fs%2F",
                    "application/x-www-form-urlencoded",
                    hold ? Reply::Mode::Hold : Reply::Mode::Normal };
            if (request.path() == "/signup2/")
                return Reply { 200,
                    "resultMsg=ACCT_CREATED&uid=4243&rectime=45&viewerpage=http%3A%2F%2Fv.test%2Fs%"
                    "2F",
                    "application/x-www-form-urlencoded",
                    hold ? Reply::Mode::Hold : Reply::Mode::Normal };
            // Any other request is refused, so a call to an unexpected path cannot log the user
            // in.
            return Reply { 200, "resultMsg=ACCT_INVALID" };
        });

        Victim app(dir.path());
        // Seeding comes before the trigger: it puts the settings table in place, and its own
        // inserts would otherwise fire the stop.
        QVERIFY(app.seed(before));
        if (!trigger.isEmpty())
            QVERIFY(sqlExec(app.storeFile(), trigger));
        app.start(server, action);

        const QByteArray path = action == u"login" ? "/login/" : "/signup2/";
        // A held answer prints no marker, so this moment is seen from the server's side: the
        // request has arrived and the app is still without a reply.
        if (hold) {
            QVERIFY2(app.waitFor([&] {
                return std::any_of(server.requests().begin(), server.requests().end(),
                    [&](const auto& r) { return r.path() == path; });
            }),
                qPrintable(app.lines().join('|')));
        } else {
            QVERIFY2(
                app.waitFor([&] { return app.said(killAt); }), qPrintable(app.lines().join('|')));
        }
        QVERIFY(app.kill9());

        // The trigger is stored in the database file and outlives the kill. IF EXISTS covers the
        // rows that set none.
        QVERIFY(sqlExec(app.storeFile(), QStringLiteral("DROP TRIGGER IF EXISTS stop")));
        QVERIFY(reopens(QFileInfo(app.storeFile()).path()));
        QCOMPARE(settingsIn(app.storeFile()), after);
    }

    void upload_data()
    {
        QTest::addColumn<QString>("killAt");
        QTest::addColumn<bool>("hold"); // the upload host holds its answer
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("recorded");

        // The answer is held so that a fast local upload cannot finish and be recorded before the
        // kill lands.
        QTest::newRow("body in flight") << "progress" << true << "" << false;
        // "received" is looked up in the server's requests, not on stdout. The host has the
        // upload, but the app has no answer yet and must not have recorded it.
        QTest::newRow("answer held") << "received" << true << "" << false;
        // The answer must come through here, or the app would not get as far as its insert.
        QTest::newRow("inside the record's write")
            << "point" << false << stopAfter("INSERT ON myvideos") << false;
        QTest::newRow("settled") << "settled" << false << "" << true;
    }

    void upload()
    {
        QFETCH(QString, killAt);
        QFETCH(bool, hold);
        QFETCH(QString, trigger);
        QFETCH(bool, recorded);

        QTemporaryDir dir;
        LoopbackServer server;
        server.setScript([hold](const LoopbackServer::Request& request) {
            if (request.path() == UploadPath)
                return Reply { 200, "ok", "text/plain",
                    hold ? Reply::Mode::Hold : Reply::Mode::Normal };
            return Reply { 200, "resultMsg=ACCT_INVALID" };
        });

        // Big enough that the upload reports progress before its body is all sent.
        const QString clip = QDir(dir.path()).filePath(QStringLiteral("clip.mp4"));
        {
            // 24 MiB is 25165824 bytes, or 6291456 whole 32-bit numbers, so the fill leaves no
            // byte uninitialized. The fixed seed gives the same clip on each run.
            QByteArray bytes(24 * 1024 * 1024, Qt::Uninitialized);
            QRandomGenerator(7).fillRange(
                reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            QFile file(clip);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        }

        Victim app(dir.path());
        QVERIFY(app.seed(OldAccount));
        if (!trigger.isEmpty())
            QVERIFY(sqlExec(app.storeFile(), trigger));
        app.start(server, QStringLiteral("upload"), clip);

        // Reads the server's list anew at each call, so it serves both as a wait condition and as
        // the final count.
        const auto uploads = [&] {
            QList<LoopbackServer::Request> found;
            for (const auto& r : server.requests())
                if (r.path() == UploadPath)
                    found.append(r);
            return found;
        };
        if (killAt == u"received")
            QVERIFY2(app.waitFor([&] { return !uploads().isEmpty(); }),
                qPrintable(app.lines().join('|')));
        else
            QVERIFY2(
                app.waitFor([&] { return app.said(killAt); }), qPrintable(app.lines().join('|')));
        QVERIFY(app.kill9());

        QVERIFY(sqlExec(app.storeFile(), QStringLiteral("DROP TRIGGER IF EXISTS stop")));
        QVERIFY(reopens(QFileInfo(app.storeFile()).path()));
        // An upload must leave the account rows as they were, wherever it was cut off.
        QCOMPARE(settingsIn(app.storeFile()), OldAccount);

        Store store(QFileInfo(app.storeFile()).path());
        std::optional<StoreResult> result;
        // The result can be ignored, as reopens has just checked that this store opens.
        store.openStore(this, [](const StoreResult&) {});
        store.exec(QStringLiteral("SELECT videoid, filename, uploaded FROM myvideos"), {}, this,
            [&](const StoreResult& r) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), WaitMs);
        QVERIFY(result->ok);
        if (!recorded) {
            QCOMPARE(result->rows.size(), 0);
            return;
        }
        QCOMPARE(result->rows.size(), 1);
        const auto& row = result->rows.first();
        QCOMPARE(row.value("uploaded").toString(), QStringLiteral("1"));
        // The store keeps the clip as a file URL, not as the plain path the harness was given.
        QCOMPARE(row.value("filename").toString(), QUrl::fromLocalFile(clip).toString());
        QCOMPARE(uploads().size(), 1);
        // The id on record must be the one sent with the upload, or the app's record would point
        // to a clip the host does not have.
        QCOMPARE(row.value("videoid").toByteArray(), uploads().first().partBody("vid"));
    }
};

QTEST_GUILESS_MAIN(TestCrash)
#include "tst_crash.moc"
