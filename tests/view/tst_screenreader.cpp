// The window as a screen reader meets it: a client on the accessibility bus reads the
// whole tree over and over (tests/view/a11y_watch.py) while real clicks and keys go to
// the window. The app must outlive every screen change, the focused field must be the
// named one, and a masked field's text must never reach the bus.

#include "viewwindow.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString Secret = QStringLiteral("q7Zp4wX");

const QHash<QByteArray, QByteArray> Accepting = {
    { "/login/",
        "resultMsg=LOGIN_VALID&uid=7&username=ann&rectime=30&viewerpage=http%3A%2F%2F127.0.0.1%2Fs%"
        "2F" },
    { "/signup2/",
        "resultMsg=ACCT_CREATED&uid=7&rectime=30&viewerpage=http%3A%2F%2F127.0.0.1%2Fs%2F" },
    { "/chk2/", "resultMsg=ACCT_VALID" },
};

} // namespace

class TestScreenReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_watch.setProgram(QStringLiteral("/usr/bin/python3"));
        m_watch.setArguments({ QStringLiteral(PELUMO_A11Y_WATCH),
            QString::number(QCoreApplication::applicationPid()), Secret });
        m_watch.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_watch.start();
        QVERIFY(m_watch.waitForStarted());
    }

    void cleanupTestCase()
    {
        m_watch.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(m_watch.state() == QProcess::NotRunning, 30000);
        readWatch();
        QVERIFY2(m_lines.last().startsWith("walks "), qPrintable(m_lines.join('\n')));
    }

    // Round after round, each in a new window: from the HomeScreen to a form and on to
    // the MainScreen or back, while the tree is read.
    void screenChangesWhileTheTreeIsRead_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("leave");
        QTest::addColumn<QString>("arrive");
        QTest::newRow("log-in") << "btn_homeLogin" << QStringList { "email_txt2", "passwd_txt2" }
                                << "btn_loginLogin"
                                << "MainScreen";
        QTest::newRow("sign-up") << "btn_homeSignup"
                                 << QStringList { "email_txt", "username_txt", "passwd_txt" }
                                 << "btn_signupSignup"
                                 << "MainScreen";
        QTest::newRow("log-in back") << "btn_homeLogin" << QStringList {} << "btn_loginBack"
                                     << "HomeScreen";
        QTest::newRow("sign-up back") << "btn_homeSignup" << QStringList {} << "btn_SignupBack"
                                      << "HomeScreen";
    }

    void screenChangesWhileTheTreeIsRead()
    {
        QFETCH(QString, open);
        QFETCH(QStringList, fields);
        QFETCH(QString, leave);
        QFETCH(QString, arrive);
        for (int round = 0; round < 6; ++round) {
            ViewWindow w;
            w.answer(Accepting);
            QVERIFY(w.open());
            QTRY_VERIFY(w.item(open));
            w.click(open);
            QTRY_VERIFY(w.item(leave));
            // The reader must have read this screen before it goes.
            QVERIFY(waitForWalks(1));
            for (const auto& field : fields) {
                w.click(field);
                w.type(field.startsWith(u"email") ? QStringLiteral("ann@example.com")
                                                  : QStringLiteral("abcd"));
            }
            w.click(leave);
            QTRY_VERIFY_WITH_TIMEOUT(w.item(arrive), 10000);
            QVERIFY(waitForWalks(1));
        }
    }

    // A real click into a field: the reader sees that field focused, editable, with its
    // role; the password typed is never on the bus.
    void focusedFieldAndMaskedText()
    {
        ViewWindow w;
        QVERIFY(w.open());
        QTRY_VERIFY(w.item(QStringLiteral("btn_homeLogin")));
        w.click(QStringLiteral("btn_homeLogin"));
        QTRY_VERIFY(w.item(QStringLiteral("passwd_txt2")));

        w.click(QStringLiteral("passwd_txt2"));
        w.type(Secret);
        QVERIFY2(!waitForFocus(QStringLiteral("passwd_txt2 password-text ")).isEmpty(),
            qPrintable(m_lines.join('\n')));
        w.click(QStringLiteral("email_txt2"));
        w.type(QStringLiteral("ann@example.com"));
        const QString line = waitForFocus(QStringLiteral("email_txt2 text "));
        QVERIFY2(!line.isEmpty(), qPrintable(m_lines.join('\n')));
        QVERIFY2(line.contains(u"editable") && line.contains(u"focused"), qPrintable(line));
        // Two more complete reads with the password in its field.
        QVERIFY(waitForWalks(2));
        const auto leaks = m_lines.filter(QRegularExpression(QStringLiteral("^leak ")));
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join('\n')));
    }

    // What the reader finds showing: each item once, and nothing of what lies under the
    // topmost layer (a form under its popup, the MainScreen under the recorder).
    void onlyTheTopLayerIsShowing()
    {
        ViewWindow w;
        w.answer(Accepting);
        QVERIFY(w.open());
        QTRY_VERIFY(w.item(QStringLiteral("btn_homeLogin")));
        w.click(QStringLiteral("btn_homeLogin"));
        QTRY_VERIFY(w.item(QStringLiteral("btn_loginLogin")));
        auto names = waitForShowing(QStringLiteral("btn_loginLogin"));
        QCOMPARE(names.count(QStringLiteral("txt_loginTitle")), 1);
        QCOMPARE(names.count(QStringLiteral("email_txt2")), 1);

        w.click(QStringLiteral("btn_loginLogin")); // empty fields: the popup says so
        QTRY_VERIFY(w.item(QStringLiteral("btn_loginOK")));
        names = waitForShowing(QStringLiteral("btn_loginOK"));
        for (const auto* under : { "email_txt2", "passwd_txt2", "btn_loginLogin", "btn_loginBack",
                 "htm_forgotPasswd", "txt_loginTitle" })
            QVERIFY2(!names.contains(QString::fromLatin1(under)), under);
        w.key(Qt::Key_Escape);

        w.shell.goTo(ScreenId::Main);
        QTRY_VERIFY(w.item(QStringLiteral("btnMainRecord2")));
        w.click(QStringLiteral("btnMainRecord2"));
        QTRY_VERIFY(w.item(QStringLiteral("btn_recorderRecord")));
        names = waitForShowing(QStringLiteral("btn_recorderRecord"));
        for (const auto* under : { "topmenuRecord", "topmenuView", "topmenuSettings",
                 "btnMainRecord2", "videoCamera", "videoCamera2", "msg_noCamera" })
            QVERIFY2(!names.contains(QString::fromLatin1(under)), under);
        w.click(QStringLiteral("btn_recorderCancel"));
        names = waitForShowing(QStringLiteral("topmenuRecord"));
        QCOMPARE(names.count(QStringLiteral("btnMainRecord2")), 1);
    }

private:
    // The names showing as the reader last found them, once they hold `name`; empty after
    // a deadline.
    QStringList waitForShowing(const QString& name)
    {
        QStringList found;
        (void)QTest::qWaitFor(
            [&] {
                readWatch();
                for (auto i = m_lines.size() - 1; i >= 0; --i) {
                    if (m_lines[i].startsWith(u"showing ")) {
                        const auto names = m_lines[i].split(u' ').mid(1);
                        if (names.contains(name))
                            found = names;
                        break;
                    }
                }
                return !found.isEmpty();
            },
            15000);
        return found;
    }

    void readWatch()
    {
        while (m_watch.canReadLine()) {
            const auto line = QString::fromUtf8(m_watch.readLine()).trimmed();
            if (line.startsWith(u"walk "))
                m_walks = line.mid(5).toInt();
            else
                m_lines << line;
        }
    }

    // Waits until the reader has finished `count` more walks of the tree than now.
    bool waitForWalks(int count)
    {
        readWatch();
        const int goal = m_walks + count;
        return QTest::qWaitFor(
            [&] {
                readWatch();
                return m_walks >= goal;
            },
            30000);
    }

    // The first focus line since the start holding `prefix` in it; empty after a deadline.
    QString waitForFocus(const QString& prefix)
    {
        QString found;
        (void)QTest::qWaitFor(
            [&] {
                readWatch();
                for (const auto& l : std::as_const(m_lines)) {
                    if (l.startsWith(u"focused ") && l.contains(prefix))
                        found = l;
                }
                return !found.isEmpty();
            },
            15000);
        return found;
    }

    QProcess m_watch;
    QStringList m_lines; // all but the walk counts
    int m_walks = 0;
};

QTEST_MAIN(TestScreenReader)
#include "tst_screenreader.moc"
