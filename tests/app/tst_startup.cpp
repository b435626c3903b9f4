/*
 * Drives start-up from the shell to the first lasting screen, with a real store file and a
 * loopback server. A start-up case builds an AppFixture, sets the reply and seeds the settings
 * before shell.start(), then waits for the screen name. Without a stored uid the HomeScreen shows
 * its buttons and nothing is sent; with one, a /chk2/ request goes out and the MainScreen opens
 * whatever its result, which only decides whether rows are added. Checks that something did not
 * happen come after a barrier or a store read, so that it had time to happen.
 */
#include "app/homescreen.h"
#include "app/mainscreen.h"
#include "app/shell.h"
#include "service/serviceclient.h"
#include "store/settingsstore.h"
#include "store/store.h"
#include "support/appfixture.h"
#include "support/failurereplies.h"

#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <optional>

// Lets the server's replies serve as a column in the outcome table.
Q_DECLARE_METATYPE(LoopbackServer::Reply)

namespace {

// Its rectime and viewerpage differ from those in the replies, so a stored reply value would show.
// The order counts, because the rows on disk are compared as a list.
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
        AppFixture app;
        app.shell.start();
        QCOMPARE(app.shell.screenName(), QStringLiteral("HomeScreen"));
        // start() returns before the store has answered, so the buttons are still hidden here and
        // appear on a later turn of the event loop.
        QVERIFY(!app.screen<HomeScreen>()->btn_homeLogin->shown());
        QTRY_VERIFY(app.screen<HomeScreen>()->btn_homeLogin->shown());
        QVERIFY(app.screen<HomeScreen>()->btn_homeSignup->shown());
        QVERIFY(app.screen<HomeScreen>()->btn_homeLogin->wired());
        QVERIFY(!app.screen<HomeScreen>()->msg_storeError->shown());
        QCOMPARE(app.shell.state()->thisSenderName(), QStringLiteral("a friend"));
        // Start-up on an empty store must not write default rows of its own.
        QVERIFY(app.settingsOnDisk().isEmpty());
        QVERIFY(app.server.requests().isEmpty());
    }

    void validAccountAppendsRecTimeThenViewerpage()
    {
        AppFixture app;
        app.server.setReply(
            { 200, "resultMsg=ACCT_VALID&rectime=60&viewerpage=http%3A%2F%2Fnew.example%2Fs%2F" });
        app.seed(StoredAccount);
        app.shell.start();
        QTRY_COMPARE(app.shell.screenName(), QStringLiteral("MainScreen"));
        QCOMPARE(app.server.requests().size(), 1);
        QCOMPARE(app.server.requests()[0].path(), QByteArray("/chk2/"));
        QCOMPARE(
            app.server.requests()[0].formValue(QStringLiteral("uid")), QStringLiteral("123456"));

        // The MainScreen works with what was stored at log-in.
        QTRY_COMPARE(
            app.screen<MainScreen>()->state().viewerpage, QStringLiteral("http://old.example/s/"));
        // The name in the subject comes from the stored username row, as the reply holds none.
        QTRY_COMPARE(app.screen<MainScreen>()->state().shareSubject,
            QStringLiteral("New video msg from ann"));
        QCOMPARE(app.shell.state()->thisSenderUID(), QStringLiteral("123456"));

        // New values are appended and the old rows stay: rectime 30 and then 60 both remain on
        // disk, in that order, followed by the second viewerpage.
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
        // The replies in this table carry rectime=99, so a value stored by mistake would appear as
        // an extra row.
        QTest::newRow("ACCT_INVALID") << R { 200, "resultMsg=ACCT_INVALID&rectime=99" } << false;
        QTest::newRow("unknown outcome") << R { 200, "resultMsg=MAINTENANCE&rectime=99" } << false;
        QTest::newRow("no resultMsg") << R { 200, "rectime=99" } << false;
        for (const auto& failure : failureReplies("resultMsg=ACCT_VALID&rectime=99"))
            QTest::newRow(failure.name) << failure.reply << failure.refused;
    }

    void otherOutcomesOpenTheMainScreenAndStoreNothing()
    {
        // One pattern covers the whole table: the first part is for failed requests, the second
        // for replies without a known outcome.
        allowAppWarnings(QRegularExpression(
            QStringLiteral("^/chk2/ failed|^account check gave no known outcome")));
        QFETCH(LoopbackServer::Reply, reply);
        QFETCH(bool, refused);
        AppFixture app(300, refused);
        app.server.setReply(reply);
        app.seed(StoredAccount);
        app.shell.start();
        // Ten seconds instead of the default five leaves room for rows where the request has to
        // run into its time limit first.
        QTRY_COMPARE_WITH_TIMEOUT(app.shell.screenName(), QStringLiteral("MainScreen"), 10000);
        QCOMPARE(app.settingsOnDisk(), StoredAccount);
    }

    // The request carries the uid as a number, where letters become 0, while the shell's state
    // keeps the stored text as it is.
    void lettersInTheStoredUidAreSentAsZero()
    {
        AppFixture app;
        app.server.setReply({ 200, "resultMsg=ACCT_INVALID" });
        app.seed({ { QStringLiteral("uid"), QStringLiteral("abc") } });
        app.shell.start();
        QTRY_COMPARE(app.server.requests().size(), 1);
        QCOMPARE(app.server.requests()[0].formValue(QStringLiteral("uid")), QStringLiteral("0"));
        QCOMPARE(app.shell.state()->thisSenderUID(), QStringLiteral("abc"));
    }

    // The controls are passed by name because the two form screens are of different types and are
    // reached through the same code.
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
        AppFixture app;
        app.server.setReply({ 200, "resultMsg=ACCT_INVALID" });
        app.shell.start();
        QTRY_VERIFY(app.screen<HomeScreen>()->btn_homeLogin->shown());
        app.screen<HomeScreen>()->control(goButton)->tap();
        QTRY_VERIFY(app.shell.screenName() != QStringLiteral("HomeScreen"));
        // Start-up must put the default name back; a value set here would otherwise survive the
        // return.
        app.shell.state()->setThisSenderName(QStringLiteral("someone"));

        app.shell.screen()->control(backButton)->tap();
        QTRY_COMPARE(app.shell.screenName(), QStringLiteral("HomeScreen"));
        QCOMPARE(app.shell.state()->thisSenderName(), QStringLiteral("a friend"));
        QTRY_VERIFY(app.screen<HomeScreen>()->btn_homeLogin->shown());
        // The store still holds no uid, so this second start-up has nothing to check either.
        QVERIFY(app.server.requests().isEmpty());

        // An account stored meanwhile is checked on the next return.
        app.screen<HomeScreen>()->control(goButton)->tap();
        QTRY_VERIFY(app.shell.screenName() != QStringLiteral("HomeScreen"));
        // The write is not waited for. The store runs its statements in the order issued, so the
        // HomeScreen's read on the return comes after it.
        SettingsStore(app.store).insertSetting(QStringLiteral("uid"), QStringLiteral("9"));
        app.shell.screen()->control(backButton)->tap();
        QTRY_COMPARE(app.shell.screenName(), QStringLiteral("MainScreen"));
        QCOMPARE(app.server.requests().size(), 1);
    }

    void aSecondTapDuringTheChangeIsIgnored()
    {
        AppFixture app;
        app.shell.start();
        QTRY_VERIFY(app.screen<HomeScreen>()->btn_homeLogin->shown());
        // Created once the HomeScreen is up, so it counts only the changes the taps cause.
        QSignalSpy changes(&app.shell, &Shell::screenChanged);
        app.screen<HomeScreen>()->btn_homeLogin->tap();
        // Follows without a turn of the event loop, while the change to the LoginScreen is still
        // under way.
        app.screen<HomeScreen>()->btn_homeSignup->tap();
        QTRY_COMPARE(app.shell.screenName(), QStringLiteral("LoginScreen"));
        QVERIFY(app.server.barrier());
        // Counted after the barrier, by which time a second change would have shown up as 2.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(app.shell.screenName(), QStringLiteral("LoginScreen"));
    }

    void storeAnswersForALeftScreenAreDropped()
    {
        AppFixture app;
        app.server.setReply({ 200, "resultMsg=ACCT_VALID&rectime=60" });
        app.seed(StoredAccount);
        app.shell.start();
        app.shell.goTo(ScreenId::Login); // before the store has answered the HomeScreen
        QTRY_COMPARE(app.shell.screenName(), QStringLiteral("LoginScreen"));
        // Starts after the LoginScreen has appeared, so any further change must come from the
        // screen that was left.
        QSignalSpy changes(&app.shell, &Shell::screenChanged);
        app.settingsOnDisk(); // the HomeScreen's reads have come back by now
        QVERIFY(app.server.barrier());
        QCOMPARE(app.shell.screenName(), QStringLiteral("LoginScreen"));
        QCOMPARE(changes.size(), 0);
        // Looks at requests made, not only at those received, so one still on its way would be
        // noticed too.
        QCOMPARE(app.network.madeTo("/chk2/"), 0);
        QVERIFY(app.server.requests().isEmpty());
    }

    void unusableStoreShowsAMessageAndDeletesNothing()
    {
        allowAppWarnings(
            QRegularExpression(QStringLiteral("^statement failed|^cannot use the local store")));
        AppFixture app;
        // A settings table of another shape: creating it is a no-op, reading it fails.
        app.store.openStore(&app.shell, [](const StoreResult&) {});
        app.store.exec(QStringLiteral("DROP TABLE settings"), {});
        app.store.exec(QStringLiteral("CREATE TABLE settings (other TEXT)"), {});
        app.store.exec(QStringLiteral("INSERT INTO settings (other) VALUES ('keep me')"), {});
        app.shell.start();
        QTRY_VERIFY(app.screen<HomeScreen>()->msg_storeError->shown());
        QCOMPARE(app.screen<HomeScreen>()->msg_storeError->text(), HomeScreen::StoreErrorText);
        QVERIFY(!app.screen<HomeScreen>()->btn_homeLogin->shown());
        QVERIFY(!app.screen<HomeScreen>()->btn_homeSignup->shown());
        QVERIFY(app.server.requests().isEmpty());

        // The single row put in beforehand must still be there: a start-up that dropped and
        // rebuilt the table would leave none.
        std::optional<StoreResult> kept;
        app.store.exec(QStringLiteral("SELECT other FROM settings"), {}, &app.shell,
            [&](const StoreResult& r) { kept = r; });
        QTRY_VERIFY(kept);
        QCOMPARE(kept->rows.size(), 1);
    }

    void keyHandlingFollowsSharePressed()
    {
        AppFixture app;
        app.server.setReply({ 200, "resultMsg=ACCT_INVALID" });
        app.seed(StoredAccount);
        // Both flags start at 1 so that the zeros below prove a reset and not just a default.
        app.shell.state()->setShutdownApp(1);
        app.shell.state()->setSharePressed(1);
        app.shell.start();
        QTRY_COMPARE(app.shell.screenName(), QStringLiteral("MainScreen"));
        QCOMPARE(app.shell.state()->shutdownApp(), 0);
        QCOMPARE(app.shell.state()->sharePressed(), 0);

        // The first key finds sharePressed 0 and sets shutdownApp to 1. The second finds
        // sharePressed 1 and sets it back to 0. The third still gives 0, so a key does not clear
        // sharePressed; otherwise it would act like the first and give 1.
        emit app.appEvents.keyDown();
        QCOMPARE(app.shell.state()->shutdownApp(), 1);
        app.shell.state()->setSharePressed(1);
        emit app.appEvents.keyDown();
        QCOMPARE(app.shell.state()->shutdownApp(), 0);
        emit app.appEvents.keyDown();
        QCOMPARE(app.shell.state()->shutdownApp(), 0);
        QCOMPARE(app.appEvents.quitCalls, 0);
    }

    // Every key reaches the window as before; only one that nothing there took is the
    // application's key event.
    void keysAreWatchedButNotConsumed_data()
    {
        QTest::addColumn<bool>("taken");
        QTest::newRow("a key nothing took") << false;
        QTest::newRow("a key the window took") << true;
    }

    void keysAreWatchedButNotConsumed()
    {
        QFETCH(bool, taken);
        // Stands in for a window that either uses a key or leaves it, and counts how often the key
        // arrives.
        class KeyWindow : public QWindow
        {
        public:
            int presses = 0;
            bool takes = false;

        protected:
            void keyPressEvent(QKeyEvent* event) override
            {
                ++presses;
                // Key events start out accepted, so the window has to clear the flag itself for a
                // key it did not take.
                event->setAccepted(takes);
            }
        };
        // It is never given the window, so it has to pick up keys on their way through the
        // application.
        DesktopAppEvents events;
        QSignalSpy keyDown(&events, &AppEvents::keyDown);
        KeyWindow window;
        window.takes = taken;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
        // Delivery is synchronous, so the counts can be checked right away without waiting.
        QCoreApplication::sendEvent(&window, &press);
        QCOMPARE(keyDown.count(), taken ? 0 : 1);
        // Exactly one press: watching must neither swallow the key nor hand it to the window a
        // second time.
        QCOMPARE(window.presses, 1);
        QCOMPARE(press.isAccepted(), taken);
    }
};

// A QWindow needs a GUI application, so the guiless main used by the other tests will not do here.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
