/*
 * Drives the login and sign-up forms inside a running app whose service is a loopback server with
 * scripted answers, and checks what is shown, sent, stored and opened. A typical test builds a
 * fresh AppFixture, sets the answer, enters a form from the HomeScreen, fills it in and taps. It
 * then reads the controls, the server's request list and the settings on disk. Answers and store
 * writes arrive through the event loop, so their effects are waited for, while what a tap does at
 * once is compared directly.
 */
#include "account/emailaddress.h"
#include "account/formtexts.h"
#include "account/loginscreen.h"
#include "account/signupscreen.h"
#include "app/homescreen.h"
#include "support/appfixture.h"
#include "support/failurereplies.h"

#include <QFile>
#include <QTest>

using R = LoopbackServer::Reply;
// Lets a whole Reply be a column of test data. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(LoopbackServer::Reply)

namespace {

// Starts the shell, waits for the home buttons, taps the named one and waits for screen T. It
// returns null on a timeout because QVERIFY cannot be used in a function that returns a value, so
// each caller has to check the pointer. The HomeScreen must be current right after start(), as the
// first wait reads its button without a null check.
template <typename T> T* enter(AppFixture& app, const QString& homeButton)
{
    app.shell.start();
    if (!QTest::qWaitFor([&] { return app.screen<HomeScreen>()->btn_homeLogin->shown(); }))
        return nullptr;
    app.screen<HomeScreen>()->control(homeButton)->tap();
    if (!QTest::qWaitFor([&] { return app.screen<T>() != nullptr; }))
        return nullptr;
    return app.screen<T>();
}

LoginScreen* enterLogin(AppFixture& app)
{
    return enter<LoginScreen>(app, QStringLiteral("btn_homeLogin"));
}

SignupScreen* enterSignup(AppFixture& app)
{
    return enter<SignupScreen>(app, QStringLiteral("btn_homeSignup"));
}

void fillIn(LoginScreen* login, const QString& email, const QString& password)
{
    login->email_txt2->setText(email);
    login->passwd_txt2->setText(password);
}

void fillIn(
    SignupScreen* signup, const QString& email, const QString& username, const QString& password)
{
    signup->email_txt->setText(email);
    signup->username_txt->setText(username);
    signup->passwd_txt->setText(password);
}

// The names of the messages on show.
QStringList shownMessages(const Screen* screen)
{
    QStringList names;
    // The search covers nested controls too. Comparing the result with a one-name list therefore
    // also proves that no second message is on show.
    for (const auto* control : screen->findChildren<Control*>()) {
        if (control->objectName().startsWith(u"msg_") && control->shown())
            names.append(control->objectName());
    }
    return names;
}

// Form-encoded, as the service sends it: "Ann+B" decodes to "Ann B", the value expected in the
// settings later.
const QString ValidLogin = QStringLiteral("resultMsg=LOGIN_VALID&uid=4242&username=Ann+B&rectime="
                                          "60&viewerpage=http%3A%2F%2Fv.example%2Fs%2F");
// The leading zeros in uid matter: the settings and the sender keep "00042", while the account
// check sends "42". There is no username or e-mail here, so those rows have to come from the form.
const QString Created = QStringLiteral(
    "resultMsg=ACCT_CREATED&uid=00042&rectime=45&viewerpage=http%3A%2F%2Fv.example%2Fs%2F");

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// test of the same name.
class TestAccount : public QObject
{
    Q_OBJECT

private slots:
    void addressTest_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // The service's tests read the same cases.
        QFile cases(QStringLiteral(PELUMO_TEST_DATA "/email-addresses.txt"));
        QVERIFY2(cases.open(QIODevice::ReadOnly), qPrintable(cases.fileName()));
        int rows = 0;
        for (const auto& line : QString::fromUtf8(cases.readAll()).split(u'\n')) {
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            const auto fields = line.split(u'\t');
            // A line is name, tab, yes or no, tab, address. Empty parts are kept by split(), so a
            // case with an empty address still has three fields, while a tab inside an address
            // would make four and fail.
            QCOMPARE(fields.size(), 3);
            // Without this check a typo such as "Yes" would silently turn into an expected
            // "invalid".
            QVERIFY2(fields[1] == u"yes" || fields[1] == u"no", qPrintable(line));
            QTest::newRow(qPrintable(fields[0])) << fields[2] << (fields[1] == u"yes");
            ++rows;
        }
        // A file with nothing but comments and blank lines must fail rather than count as tested.
        QVERIFY(rows > 0);
    }

    void addressTest()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(validateEmail(text), valid);
    }

    void loginChecksInOrder_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        // Two empty fields have a message of their own, not the one for an empty password.
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "msg_LoginError4";
        // Blanks are not an empty field: three of them with a password get the same message as a
        // malformed address.
        QTest::newRow("blanks-only e-mail") << "   "
                                            << "pw"
                                            << "msg_LoginError1";
        QTest::newRow("invalid address") << "ann@localhost"
                                         << "pw"
                                         << "msg_LoginError1";
        QTest::newRow("empty password") << "ann@example.com"
                                        << ""
                                        << "msg_LoginError2";
    }

    void loginChecksInOrder()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, message);
        AppFixture app;
        auto* login = enterLogin(app);
        QVERIFY(login);
        fillIn(login, email, password);
        login->btn_loginLogin->tap();
        // Compared without waiting, since the form's own checks answer within the tap.
        QCOMPARE(shownMessages(login), QStringList { message });
        QVERIFY(login->statusBg_login->shown());
        QVERIFY(!login->preloader1->shown());
        QVERIFY(login->btn_loginOK->shown() && login->btn_loginOK->enabled());
        // The absence of a request is checked at both ends, in the app's network object and in the
        // server's list, so one that was made but had not arrived would be noticed too.
        QVERIFY(app.server.barrier());
        QCOMPARE(app.network.madeTo("/login/"), 0);
        QVERIFY(app.server.requests().isEmpty());

        // OK takes away the message, the backdrop and itself, and leaves the typed address in
        // place for another try.
        login->btn_loginOK->tap();
        QVERIFY(shownMessages(login).isEmpty());
        QVERIFY(!login->statusBg_login->shown());
        QVERIFY(!login->btn_loginOK->shown() && !login->btn_loginOK->enabled());
        QCOMPARE(login->email_txt2->text(), email);
    }

    void signupChecksInOrder_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message"); // empty: sent
        // As on the login form, a wholly empty form has its own message, distinct from those for a
        // single empty field.
        QTest::newRow("all empty") << ""
                                   << ""
                                   << ""
                                   << "msg_signupError6a";
        QTest::newRow("blanks-only e-mail") << "  "
                                            << "ann"
                                            << "pass"
                                            << "msg_signupError1";
        QTest::newRow("invalid address") << "ann@x"
                                         << "ann"
                                         << "pass"
                                         << "msg_signupError1";
        QTest::newRow("empty user name") << "ann@example.com"
                                         << ""
                                         << "pass"
                                         << "msg_signupError2a";
        QTest::newRow("empty password") << "ann@example.com"
                                        << "ann"
                                        << ""
                                        << "msg_signupError5a";
        // The shortest password let through has four characters; this row and "4 characters" stand
        // on either side of that limit.
        QTest::newRow("3 characters") << "ann@example.com"
                                      << "ann"
                                      << "abc"
                                      << "msg_signupError3";
        // The blank counts as a character, but "a c" is still only three.
        QTest::newRow("3 characters with a blank") << "ann@example.com"
                                                   << "ann"
                                                   << "a c"
                                                   << "msg_signupError3";
        // Characters as typed, as the service counts them: each of these takes two UTF-16
        // units.
        QTest::newRow("2 characters outside the BMP")
            << "ann@example.com"
            << "ann" << QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80") << "msg_signupError3";
        // Four characters in eight UTF-16 units are sent. The two characters of the row before
        // take four units, so a check on QString::size() would wrongly let that row pass.
        QTest::newRow("4 characters outside the BMP")
            << "ann@example.com"
            << "ann"
            << QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80")
            << "";
        QTest::newRow("4 characters") << "ann@example.com"
                                      << "ann"
                                      << "abcd"
                                      << "";
        // Passwords are not trimmed before they are counted: four blanks are four characters.
        QTest::newRow("4 blanks") << "ann@example.com"
                                  << "ann"
                                  << "    "
                                  << "";
        // Unlike the e-mail address, a user name of blanks alone is sent; only an empty one is
        // held back.
        QTest::newRow("blanks-only user name") << "ann@example.com"
                                               << "   "
                                               << "abcd"
                                               << "";
        QTest::newRow("one-letter user name") << "ann@example.com"
                                              << "a"
                                              << "abcd"
                                              << "";
    }

    void signupChecksInOrder()
    {
        QFETCH(QString, email);
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, message);
        AppFixture app;
        // Matters only for the rows that are sent. This answer creates no account, so the form
        // does not move on to the MainScreen.
        app.server.setReply({ 200, "resultMsg=ACCT_EXISTS" });
        auto* signup = enterSignup(app);
        QVERIFY(signup);
        fillIn(signup, email, username, password);
        signup->btn_signupSignup->tap();
        // An accepted row ends once its request has arrived; what the answer leads to is left to
        // the other tests.
        if (message.isEmpty()) {
            // The busy state must be up straight after the tap, before any answer can have come
            // in.
            QVERIFY(signup->preloader2->shown());
            QVERIFY(signup->txt_signing_up->shown());
            QTRY_COMPARE(app.server.requests().size(), 1);
            return;
        }
        QCOMPARE(shownMessages(signup), QStringList { message });
        QVERIFY(app.server.barrier());
        QCOMPARE(app.network.madeTo("/signup2/"), 0);
        QVERIFY(app.server.requests().isEmpty());
    }

    // Each value holds characters with a meaning in form encoding (&, =, + and %), a non-ASCII
    // letter or both, and blanks at its ends. A typed "%20" must arrive as those three characters,
    // not as a blank. The e-mail also shows that blanks around an address pass the form's check
    // and are still sent.
    void fieldsAreSentExactlyAsTyped()
    {
        const QString email = QStringLiteral(" zoë+1&x=y@example.com ");
        const QString password = QStringLiteral(" p&ss=+%20 wörd ");
        const QString username = QStringLiteral(" Zoë & Ann+ ");
        {
            AppFixture app;
            auto* login = enterLogin(app);
            QVERIFY(login);
            fillIn(login, email, password);
            login->btn_loginLogin->tap();
            QTRY_COMPARE(app.server.requests().size(), 1);
            const auto& request = app.server.requests()[0];
            QCOMPARE(request.path(), QByteArray("/login/"));
            // The whole form is compared, so a field beyond these two would fail the test. The
            // sign-up half looks up its three values by name and allows for others.
            QCOMPARE(request.form(), (Rows { { "email", email }, { "passwd", password } }));
        }
        {
            AppFixture app;
            auto* signup = enterSignup(app);
            QVERIFY(signup);
            fillIn(signup, email, username, password);
            signup->btn_signupSignup->tap();
            QTRY_COMPARE(app.server.requests().size(), 1);
            const auto& request = app.server.requests()[0];
            QCOMPARE(request.path(), QByteArray("/signup2/"));
            QCOMPARE(request.formValue("email"), email);
            QCOMPARE(request.formValue("username"), username);
            QCOMPARE(request.formValue("passwd"), password);
        }
    }

    void validLoginStoresFiveRowsThenOpensTheMainScreen()
    {
        AppFixture app;
        app.server.setReply({ 200, ValidLogin.toUtf8() });
        auto* login = enterLogin(app);
        QVERIFY(login);
        QVERIFY(login->passwd_txt2->masked());
        QVERIFY(!login->email_txt2->masked());
        fillIn(login, QStringLiteral("ann@example.com"), QStringLiteral("secret"));
        // Gives the field the focus so that the later check can show that the login took it away.
        login->passwd_txt2->setFocused(true);
        // The store read of the MainScreen comes later: the sender is known on entry.
        QString senderOnEntry = QStringLiteral("<not entered>");
        // Reads the sender at the moment the screen changes; read after the wait further down, it
        // could already have been filled in from the store.
        QObject::connect(&app.shell, &Shell::screenChanged, &app.shell, [&] {
            if (app.screen<MainScreen>())
                senderOnEntry = app.shell.state()->thisSenderUID();
        });
        login->btn_loginLogin->tap();
        QVERIFY(login->preloader1->shown() && login->txt_logging_in->shown());
        QCOMPARE(login->txt_logging_in->text(), QStringLiteral("Logging in..."));

        // A second tap while the request runs sends nothing more.
        login->btn_loginLogin->tap();
        // Waiting for the fifth row fixes the moment at which the login is stored but the screen
        // has not changed yet.
        QTRY_COMPARE(app.settingsOnDisk().size(), 5);
        // Stored, yet still waiting on the half-second timer with the busy state up.
        QCOMPARE(app.shell.screenName(), QStringLiteral("LoginScreen"));
        QVERIFY(login->preloader1->shown());
        QVERIFY(!login->passwd_txt2->focused());
        // The first four rows come from the answer and the e-mail from the form. An exact
        // comparison also proves that the password is not stored.
        QCOMPARE(app.settingsOnDisk(),
            (Rows { { "uid", "4242" }, { "username", "Ann B" }, { "rectime", "60" },
                { "viewerpage", "http://v.example/s/" }, { "email", "ann@example.com" } }));
        QTRY_COMPARE(app.shell.screenName(), QStringLiteral("MainScreen"));
        QCOMPARE(senderOnEntry, QStringLiteral("4242"));
        // One request after two taps: the second tap was ignored while the first request was
        // running.
        QCOMPARE(app.server.requests().size(), 1);
    }

    void refusedLoginThenOkLetsTheUserTryAgain()
    {
        AppFixture app;
        app.server.setReply({ 200, "resultMsg=LOGIN_INVALID" });
        auto* login = enterLogin(app);
        QVERIFY(login);
        fillIn(login, QStringLiteral("ann@example.com"), QStringLiteral("wrong"));
        login->btn_loginLogin->tap();
        QTRY_COMPARE(shownMessages(login), QStringList { "msg_LoginError3" });
        QVERIFY(!login->preloader1->shown() && !login->txt_logging_in->shown());
        // After a refusal the focus goes to the address, although the message covers the login as
        // a whole.
        QVERIFY(login->email_txt2->focused());
        login->btn_loginOK->tap();
        QCOMPARE(login->email_txt2->text(), QStringLiteral("ann@example.com"));
        QCOMPARE(login->passwd_txt2->text(), QStringLiteral("wrong"));
        // A refused login must leave no settings behind, not even the address.
        QVERIFY(app.settingsOnDisk().isEmpty());

        // Both fields still hold their text, so a tap alone is enough to send a second request.
        login->btn_loginLogin->tap();
        QTRY_COMPARE(app.server.requests().size(), 2);
    }

    void loginFailuresBecomeAPopup_data()
    {
        QTest::addColumn<LoopbackServer::Reply>("reply");
        QTest::addColumn<bool>("refused");
        for (const auto& failure : failureReplies(ValidLogin.toUtf8()))
            QTest::newRow(failure.name) << failure.reply << failure.refused;
        // An answer that arrives properly but carries an outcome the app does not know counts as a
        // failure, just like no answer.
        QTest::newRow("unknown outcome") << R { 200, "resultMsg=LOGIN_LATER" } << false;
        // Success without a uid is a failure as well, because there would be no account to store.
        QTest::newRow("valid without uid")
            << R { 200, "resultMsg=LOGIN_VALID&username=a" } << false;
    }

    void loginFailuresBecomeAPopup()
    {
        // The app logs these failures as warnings; the pattern admits only those that begin with
        // this path.
        allowAppWarnings(QRegularExpression(QStringLiteral("^/login/ failed")));
        QFETCH(LoopbackServer::Reply, reply);
        QFETCH(bool, refused);
        AppFixture app(300, refused);
        app.server.setReply(reply);
        auto* login = enterLogin(app);
        QVERIFY(login);
        fillIn(login, QStringLiteral("ann@example.com"), QStringLiteral("pw"));
        login->btn_loginLogin->tap();
        // Waits up to ten seconds, twice the macro's usual five, since some failures take time to
        // show.
        QTRY_COMPARE_WITH_TIMEOUT(
            shownMessages(login), QStringList { "msg_loginUnreachable" }, 10000);
        QCOMPARE(login->msg_loginUnreachable->text(), FormTexts::Unreachable);
        QVERIFY(!login->preloader1->shown());
        // Holds for "valid without uid" too: its username arrived, yet nothing is stored unless
        // the whole login succeeds.
        QVERIFY(app.settingsOnDisk().isEmpty());
        login->btn_loginOK->tap();
        QVERIFY(!login->statusBg_login->shown());
        QVERIFY(login->btn_loginLogin->enabled());
    }

    // Each row is a different answer to the account check that follows a sign-up. The test expects
    // the same end for all of them, so neither a rejected nor a failed check may undo the new
    // account.
    void accountCreatedReplacesTheSettingsAndChecksTheAccount_data()
    {
        QTest::addColumn<LoopbackServer::Reply>("check");
        QTest::newRow("ACCT_VALID") << R { 200, "resultMsg=ACCT_VALID&rectime=45" };
        QTest::newRow("ACCT_INVALID") << R { 200, "resultMsg=ACCT_INVALID" };
        // The service that just created the account is there, so it can fail but not refuse.
        for (const auto& failure : failureReplies("resultMsg=ACCT_VALID&rectime=45")) {
            if (!failure.refused)
                QTest::newRow(failure.name) << failure.reply;
        }
    }

    void accountCreatedReplacesTheSettingsAndChecksTheAccount()
    {
        allowAppWarnings(QRegularExpression(QStringLiteral("^/chk2/ failed")));
        QFETCH(LoopbackServer::Reply, check);
        AppFixture app(300);
        // Answers by path: the sign-up succeeds every time, and whatever else is asked for gets
        // the answer under test.
        app.server.setScript([check](const LoopbackServer::Request& request) {
            return request.path() == "/signup2/" ? R { 200, Created.toUtf8() } : check;
        });
        auto* signup = enterSignup(app);
        QVERIFY(signup);
        // An earlier account's rows, and one of no account, all go.
        SettingsStore(app.store).insertSetting(QStringLiteral("uid"), QStringLiteral("1"));
        // This key is in neither the answer nor the form, so its absence at the end shows that the
        // table was emptied and not just overwritten key by key.
        SettingsStore(app.store).insertSetting(QStringLiteral("misc"), QStringLiteral("x"));
        fillIn(signup, QStringLiteral("new@example.com"), QStringLiteral("Newbie"),
            QStringLiteral("s3cret"));
        signup->btn_signupSignup->tap();
        QTRY_COMPARE(app.server.requests().size(), 2);
        const auto& chk2 = app.server.requests()[1];
        QCOMPARE(chk2.path(), QByteArray("/chk2/"));
        // The account check sends the id as a plain number, so "00042" goes out as "42".
        QCOMPARE(chk2.formValue("uid"), QStringLiteral("42"));
        QTRY_COMPARE(app.shell.screenName(), QStringLiteral("MainScreen"));
        // The sender keeps the id as the service wrote it, zeros included.
        QCOMPARE(app.shell.state()->thisSenderUID(), QStringLiteral("00042"));
        // Five rows, with the earlier uid "1" and misc gone. The sign-up answer and the ACCT_VALID
        // check both give a rectime of 45, so one expected list fits every row.
        QCOMPARE(app.settingsOnDisk(),
            (Rows { { "uid", "00042" }, { "rectime", "45" },
                { "viewerpage", "http://v.example/s/" }, { "username", "Newbie" },
                { "email", "new@example.com" } }));
    }

    void signupFailuresBecomeAPopup_data()
    {
        QTest::addColumn<LoopbackServer::Reply>("reply");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("message");
        // A taken address is an answer the user can act on and has its own message; the remaining
        // rows share the one for a service that cannot be reached.
        QTest::newRow("ACCT_EXISTS")
            << R { 200, "resultMsg=ACCT_EXISTS" } << false << "msg_signupError4a";
        // Refused connections are included here, unlike in the account check, because the sign-up
        // is the first request made.
        for (const auto& failure : failureReplies(Created.toUtf8())) {
            QTest::newRow(failure.name)
                << failure.reply << failure.refused << QStringLiteral("msg_signupUnreachable");
        }
        QTest::newRow("unknown outcome")
            << R { 200, "resultMsg=NOPE" } << false << "msg_signupUnreachable";
        QTest::newRow("created without uid")
            << R { 200, "resultMsg=ACCT_CREATED" } << false << "msg_signupUnreachable";
    }

    void signupFailuresBecomeAPopup()
    {
        allowAppWarnings(QRegularExpression(QStringLiteral("^/signup2/ failed")));
        QFETCH(LoopbackServer::Reply, reply);
        QFETCH(bool, refused);
        QFETCH(QString, message);
        AppFixture app(300, refused);
        app.server.setReply(reply);
        auto* signup = enterSignup(app);
        QVERIFY(signup);
        // Stands for settings from before: a sign-up may replace them only once it has succeeded.
        SettingsStore(app.store).insertSetting(QStringLiteral("misc"), QStringLiteral("kept"));
        fillIn(signup, QStringLiteral("ann@example.com"), QStringLiteral("ann"),
            QStringLiteral("abcd"));
        signup->btn_signupSignup->tap();
        QTRY_COMPARE_WITH_TIMEOUT(shownMessages(signup), QStringList { message }, 10000);
        QVERIFY(!signup->preloader2->shown() && !signup->txt_signing_up->shown());
        // Finding exactly this row proves both that nothing was added and that the old settings
        // were not cleared early.
        QCOMPARE(app.settingsOnDisk(), (Rows { { "misc", "kept" } }));
        signup->btn_signupOK->tap();
        QVERIFY(shownMessages(signup).isEmpty());
        QVERIFY(!signup->statusBg_signup->shown());
        // The typed address outlives the message, so the user can correct the form and send it
        // again.
        QCOMPARE(signup->email_txt->text(), QStringLiteral("ann@example.com"));
        QVERIFY(signup->btn_signupSignup->enabled());
    }

    void answersAfterBackChangeNothing_data()
    {
        QTest::addColumn<bool>("login");
        QTest::newRow("login") << true;
        QTest::newRow("signup") << false;
    }

    void answersAfterBackChangeNothing()
    {
        QFETCH(bool, login);
        AppFixture app;
        // Both bodies report success, so an answer that was still obeyed after Back would show up
        // as stored rows and a change to the MainScreen.
        const auto body = login ? ValidLogin.toUtf8() : Created.toUtf8();
        // Hold keeps the answer back until releaseHeld(), which lets the test leave the form while
        // the request is certainly open.
        app.server.setReply({ 200, body, "application/x-www-form-urlencoded", R::Mode::Hold });
        // The shared base type lets the rest of the test find the buttons by name, the same way
        // for both forms.
        Screen* form = nullptr;
        if (login) {
            auto* screen = enterLogin(app);
            QVERIFY(screen);
            fillIn(screen, QStringLiteral("ann@example.com"), QStringLiteral("pw"));
            form = screen;
        } else {
            auto* screen = enterSignup(app);
            QVERIFY(screen);
            fillIn(screen, QStringLiteral("ann@example.com"), QStringLiteral("ann"),
                QStringLiteral("abcd"));
            form = screen;
        }
        form->control(login ? "btn_loginLogin" : "btn_signupSignup")->tap();
        // Back is tapped only after the server has the request; sooner, there might be nothing to
        // answer late.
        QTRY_COMPARE(app.server.requests().size(), 1);
        // Back stays available while the request runs.
        form->control(login ? "btn_loginBack" : "btn_SignupBack")->tap();
        QTRY_COMPARE(app.shell.screenName(), QStringLiteral("HomeScreen"));
        QTRY_VERIFY(app.screen<HomeScreen>()->btn_homeLogin->shown());

        app.server.releaseHeld();
        // Waits until no reply object is left in the app's network object. Without this, the
        // checks below could pass just because the released answer had not been dealt with yet.
        QTRY_VERIFY(app.network.findChildren<QNetworkReply*>().isEmpty());
        QVERIFY(app.settingsOnDisk().isEmpty());
        QCOMPARE(app.shell.screenName(), QStringLiteral("HomeScreen"));
    }

    void linksOpenInTheBrowser()
    {
        AppFixture app;
        auto* login = enterLogin(app);
        QVERIFY(login);
        // The expected links are built from the address the app itself was given, so the test does
        // not depend on a fixed host.
        const auto base = app.service.addresses().webSiteBaseUrl;
        QVERIFY(
            login->htm_forgotPasswd->plainText().contains(QStringLiteral("Forgot your Password?")));
        QVERIFY(login->htm_forgotPasswd->text().contains(base + QStringLiteral("/?p=4")));
        // Exactly two links lead to this page, so dropping or doubling one fails the test.
        QCOMPARE(login->htm_forgotPasswd->text().count(base + QStringLiteral("/?p=3")), 2);
        login->htm_forgotPasswd->openLink(base + QStringLiteral("/?p=4"));
        // The full list is compared, which shows that one link opens one page and that nothing was
        // opened before it.
        QCOMPARE(app.browser.opened, QList<QUrl> { QUrl(base + QStringLiteral("/?p=4")) });

        // Back returns to the HomeScreen, from where enterSignup() goes on; the same app and
        // browser record serve both forms.
        login->btn_loginBack->tap();
        auto* signup = enterSignup(app);
        QVERIFY(signup);
        QVERIFY(signup->htm_signupAgree->plainText().startsWith(
            QStringLiteral("By clicking 'Sign up', you agree to the")));
        signup->htm_signupAgree->openLink(base + QStringLiteral("/?p=3"));
        // Only the last entry is checked, as the list still holds the link opened from the login
        // form.
        QCOMPARE(app.browser.opened.last(), QUrl(base + QStringLiteral("/?p=3")));
    }

    void enteringAgainStartsWithAnEmptyForm()
    {
        AppFixture app;
        app.server.setReply({ 200, "resultMsg=LOGIN_INVALID" });
        auto* login = enterLogin(app);
        QVERIFY(login);
        login->email_txt2->setText(QStringLiteral("ann@example.com"));
        login->btn_loginBack->tap();
        // The screen must exist before the next line reads its button, hence two separate waits.
        QTRY_VERIFY(app.screen<HomeScreen>());
        QTRY_VERIFY(app.screen<HomeScreen>()->btn_homeLogin->shown());
        app.screen<HomeScreen>()->btn_homeLogin->tap();
        QTRY_VERIFY(app.screen<LoginScreen>());
        // The pointer is fetched again because the earlier one belongs to the form that was left.
        login = app.screen<LoginScreen>();
        QVERIFY(login->email_txt2->text().isEmpty());
        QVERIFY(!login->statusBg_login->shown());
        QVERIFY(shownMessages(login).isEmpty());
    }
};

// Runs the tests under a QCoreApplication, without a GUI application. As the Q_OBJECT class is
// declared in a .cpp file, its moc file has to be included after it.
QTEST_GUILESS_MAIN(TestAccount)
#include "tst_account.moc"
