#include "app/homescreen.h"
#include "app/mainscreen.h"
#include "app/shell.h"
#include "service/serviceclient.h"
#include "store/settingsstore.h"
#include "store/store.h"
#include "support/fakeplatform.h"
#include "support/loopbackserver.h"

#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QWindow>
#include <optional>

using Rows = QList<std::pair<QString, QString>>;
Q_DECLARE_METATYPE(LoopbackServer::Reply)

namespace {

// The whole app core against a loopback service and a store in a temp folder.
struct App
{
    // `refused`: the service address is a port where nothing listens.
    explicit App(int timeoutMs = 5000, bool refused = false)
        : store(folders.privateStorage())
        , service(network,
              { refused ? QStringLiteral("http://127.0.0.1:%1").arg(LoopbackServer::closedPort())
                        : server.baseUrl(),
                  QStringLiteral("127.0.0.1"), 81, server.baseUrl(), timeoutMs })
        , shell({ store, service, appEvents, browser })
    { }

    // Appends settings rows before start-up runs; the store's FIFO orders them first.
    void seed(const Rows& rows)
    {
        store.openStore(&shell, [](const StoreResult&) {});
        SettingsStore settings(store);
        for (const auto& [key, value] : rows)
            settings.insertSetting(key, value);
    }

    Rows settingsOnDisk()
    {
        // Issue a read through the store first, so every earlier write has landed.
        bool flushed = false;
        store.exec(
            QStringLiteral("SELECT 1"), {}, &shell, [&](const StoreResult&) { flushed = true; });
        if (!QTest::qWaitFor([&] { return flushed; }, 5000))
            return { { QStringLiteral("<store did not answer>"), {} } };
        Rows rows;
        {
            auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
            db.setDatabaseName(store.filePath());
            if (db.open()) {
                QSqlQuery q(
                    QStringLiteral("SELECT keyName, keyValue FROM settings ORDER BY id"), db);
                while (q.next())
                    rows.append({ q.value(0).toString(), q.value(1).toString() });
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("peek"));
        return rows;
    }

    HomeScreen* home() const { return qobject_cast<HomeScreen*>(shell.screen()); }
    MainScreen* main() const { return qobject_cast<MainScreen*>(shell.screen()); }

    TempFolders folders;
    LoopbackServer server;
    QNetworkAccessManager network;
    Store store;
    ServiceClient service;
    FakeAppEvents appEvents;
    RecordingBrowser browser;
    Shell shell;
};

const Rows StoredAccount { { QStringLiteral("uid"), QStringLiteral("123456") },
    { QStringLiteral("username"), QStringLiteral("ann") },
    { QStringLiteral("rectime"), QStringLiteral("30") },
    { QStringLiteral("viewerpage"), QStringLiteral("http://old.example/s/") },
    { QStringLiteral("email"), QStringLiteral("ann@example.com") } };

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void emptyStoreOffersBothButtonsAndSendsNothing()
    {
        App app;
        app.shell.start();
        QCOMPARE(app.shell.screenName(), QStringLiteral("HomeScreen"));
        QVERIFY(!app.home()->btn_homeLogin->shown());
        QTRY_VERIFY(app.home()->btn_homeLogin->shown());
        QVERIFY(app.home()->btn_homeSignup->shown());
        QVERIFY(app.home()->btn_homeLogin->wired());
        QVERIFY(!app.home()->msg_storeError->shown());
        QCOMPARE(app.shell.state()->thisSenderName(), QStringLiteral("a friend"));
        QVERIFY(app.settingsOnDisk().isEmpty());
        QVERIFY(app.server.requests().isEmpty());
    }

    void validAccountAppendsRecTimeThenViewerpage()
    {
        App app;
        app.server.setReply(
            { 200, "resultMsg=ACCT_VALID&rectime=60&viewerpage=http%3A%2F%2Fnew.example%2Fs%2F" });
        app.seed(StoredAccount);
        app.shell.start();
        QTRY_COMPARE(app.shell.screenName(), QStringLiteral("MainScreen"));
        QCOMPARE(app.server.requests().size(), 1);
        QCOMPARE(app.server.requests()[0].path(), QByteArray("/chk2/"));
        QCOMPARE(
            app.server.requests()[0].formValue(QStringLiteral("uid")), QStringLiteral("123456"));

        QSignalSpy loaded(app.main(), &MainScreen::accountLoaded);
        QVERIFY(loaded.wait());
        // The MainScreen works with what was stored at log-in.
        QCOMPARE(app.main()->viewerpage(), QStringLiteral("http://old.example/s/"));
        QCOMPARE(app.main()->shareSubject(), QStringLiteral("New video msg from ann"));
        QCOMPARE(app.shell.state()->thisSenderUID(), QStringLiteral("123456"));

        auto expected = StoredAccount;
        expected.append({ QStringLiteral("rectime"), QStringLiteral("60") });
        expected.append({ QStringLiteral("viewerpage"), QStringLiteral("http://new.example/s/") });
        QCOMPARE(app.settingsOnDisk(), expected);
    }

    void otherOutcomesOpenTheMainScreenAndStoreNothing_data()
    {
        QTest::addColumn<LoopbackServer::Reply>("reply");
        QTest::addColumn<bool>("refused");
        using R = LoopbackServer::Reply;
        QTest::newRow("ACCT_INVALID") << R { 200, "resultMsg=ACCT_INVALID&rectime=99" } << false;
        QTest::newRow("no network") << R {} << true;
        QTest::newRow("unknown outcome") << R { 200, "resultMsg=MAINTENANCE&rectime=99" } << false;
        QTest::newRow("no resultMsg") << R { 200, "rectime=99" } << false;
        QTest::newRow("undecodable answer") << R { 200, "<html>oops</html>", "text/html" } << false;
        QTest::newRow("HTTP 500") << R { 500, "<html>error</html>", "text/html" } << false;
        QTest::newRow("stalled service") << R { 200, {}, {}, R::Mode::Stall } << false;
    }

    void otherOutcomesOpenTheMainScreenAndStoreNothing()
    {
        QFETCH(LoopbackServer::Reply, reply);
        QFETCH(bool, refused);
        App app(300, refused);
        app.server.setReply(reply);
        app.seed(StoredAccount);
        app.shell.start();
        QTRY_COMPARE_WITH_TIMEOUT(app.shell.screenName(), QStringLiteral("MainScreen"), 10000);
        QCOMPARE(app.settingsOnDisk(), StoredAccount);
    }

    void lettersInTheStoredUidAreSentAsZero()
    {
        App app;
        app.server.setReply({ 200, "resultMsg=ACCT_INVALID" });
        app.seed({ { QStringLiteral("uid"), QStringLiteral("abc") } });
        app.shell.start();
        QTRY_COMPARE(app.server.requests().size(), 1);
        QCOMPARE(app.server.requests()[0].formValue(QStringLiteral("uid")), QStringLiteral("0"));
        QCOMPARE(app.shell.state()->thisSenderUID(), QStringLiteral("abc"));
    }

    void backFromTheFormScreensRunsStartUpAgain_data()
    {
        QTest::addColumn<QString>("goButton");
        QTest::addColumn<QString>("backButton");
        QTest::newRow("login") << "btn_homeLogin"
                               << "btn_loginBack";
        QTest::newRow("signup") << "btn_homeSignup"
                                << "btn_SignupBack";
    }

    void backFromTheFormScreensRunsStartUpAgain()
    {
        QFETCH(QString, goButton);
        QFETCH(QString, backButton);
        App app;
        app.server.setReply({ 200, "resultMsg=ACCT_INVALID" });
        app.shell.start();
        QTRY_VERIFY(app.home()->btn_homeLogin->shown());
        app.home()->control(goButton)->tap();
        QTRY_VERIFY(app.shell.screenName() != QStringLiteral("HomeScreen"));
        app.shell.state()->setThisSenderName(QStringLiteral("someone"));

        app.shell.screen()->control(backButton)->tap();
        QTRY_COMPARE(app.shell.screenName(), QStringLiteral("HomeScreen"));
        QCOMPARE(app.shell.state()->thisSenderName(), QStringLiteral("a friend"));
        QTRY_VERIFY(app.home()->btn_homeLogin->shown());
        QVERIFY(app.server.requests().isEmpty());

        // An account stored meanwhile is checked on the next return.
        app.home()->control(goButton)->tap();
        QTRY_VERIFY(app.shell.screenName() != QStringLiteral("HomeScreen"));
        SettingsStore(app.store).insertSetting(QStringLiteral("uid"), QStringLiteral("9"));
        app.shell.screen()->control(backButton)->tap();
        QTRY_COMPARE(app.shell.screenName(), QStringLiteral("MainScreen"));
        QCOMPARE(app.server.requests().size(), 1);
    }

    void aSecondTapDuringTheChangeIsIgnored()
    {
        App app;
        app.shell.start();
        QTRY_VERIFY(app.home()->btn_homeLogin->shown());
        app.home()->btn_homeLogin->tap();
        app.home()->btn_homeSignup->tap();
        QTRY_COMPARE(app.shell.screenName(), QStringLiteral("LoginScreen"));
        QTest::qWait(0);
        QCOMPARE(app.shell.screenName(), QStringLiteral("LoginScreen"));
    }

    void storeAnswersForALeftScreenAreDropped()
    {
        App app;
        app.server.setReply({ 200, "resultMsg=ACCT_VALID&rectime=60" });
        app.seed(StoredAccount);
        app.shell.start();
        app.shell.goTo(ScreenId::Login); // before the store has answered the HomeScreen
        QTRY_COMPARE(app.shell.screenName(), QStringLiteral("LoginScreen"));
        app.settingsOnDisk(); // the HomeScreen's reads have come back by now
        QTest::qWait(0);
        QCOMPARE(app.shell.screenName(), QStringLiteral("LoginScreen"));
        QVERIFY(app.server.requests().isEmpty());
    }

    void unusableStoreShowsAMessageAndDeletesNothing()
    {
        App app;
        // A settings table of another shape: creating it is a no-op, reading it fails.
        app.store.openStore(&app.shell, [](const StoreResult&) {});
        app.store.exec(QStringLiteral("DROP TABLE settings"), {});
        app.store.exec(QStringLiteral("CREATE TABLE settings (other TEXT)"), {});
        app.store.exec(QStringLiteral("INSERT INTO settings (other) VALUES ('keep me')"), {});
        app.shell.start();
        QTRY_VERIFY(app.home()->msg_storeError->shown());
        QCOMPARE(app.home()->msg_storeError->text(), HomeScreen::StoreErrorText);
        QVERIFY(!app.home()->btn_homeLogin->shown());
        QVERIFY(!app.home()->btn_homeSignup->shown());
        QVERIFY(app.server.requests().isEmpty());

        std::optional<StoreResult> kept;
        app.store.exec(QStringLiteral("SELECT other FROM settings"), {}, &app.shell,
            [&](const StoreResult& r) { kept = r; });
        QTRY_VERIFY(kept);
        QCOMPARE(kept->rows.size(), 1);
    }

    void keyHandlingFollowsSharePressed()
    {
        App app;
        app.server.setReply({ 200, "resultMsg=ACCT_INVALID" });
        app.seed(StoredAccount);
        app.shell.state()->setShutdownApp(1);
        app.shell.state()->setSharePressed(1);
        app.shell.start();
        QTRY_COMPARE(app.shell.screenName(), QStringLiteral("MainScreen"));
        QCOMPARE(app.shell.state()->shutdownApp(), 0);
        QCOMPARE(app.shell.state()->sharePressed(), 0);

        emit app.appEvents.keyDown();
        QCOMPARE(app.shell.state()->shutdownApp(), 1);
        app.shell.state()->setSharePressed(1);
        emit app.appEvents.keyDown();
        QCOMPARE(app.shell.state()->shutdownApp(), 0);
        emit app.appEvents.keyDown();
        QCOMPARE(app.shell.state()->shutdownApp(), 0);
        QCOMPARE(app.appEvents.quitCalls, 0);
    }

    void keysAreWatchedButNotConsumed()
    {
        class KeyWindow : public QWindow
        {
        public:
            int presses = 0;

        protected:
            void keyPressEvent(QKeyEvent*) override { ++presses; }
        };
        DesktopAppEvents events;
        QSignalSpy keyDown(&events, &AppEvents::keyDown);
        KeyWindow window;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &press);
        QCOMPARE(keyDown.count(), 1);
        QCOMPARE(window.presses, 1);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
