// What a new user meets in the first minutes, with real mouse and key events on the real
// window: keys the view takes, the keyboard after a refused log-in, field lengths the
// service accepts, focus rings, taps on page indicators and switches, the preview and
// thumbnail pictures.

#include "account/signupscreen.h"
#include "app/mainscreen.h"
#include "controls/maincontrols.h"
#include "controls/mainstate.h"
#include "service/formanswer.h"
#include "viewwindow.h"

#include <QTest>

namespace {

// The first item on the Tab chain from the current focus whose name is `name`; false
// when a round of the chain does not reach it.
bool tabTo(const ViewWindow& w, const QString& name)
{
    for (int i = 0; i < 40; ++i) {
        if (w.focused(name))
            return true;
        w.key(Qt::Key_Tab);
    }
    return w.focused(name);
}

} // namespace

class TestFirstUse : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_w = std::make_unique<ViewWindow>();
        QVERIFY(m_w->open());
        QTRY_VERIFY(m_w->item(QStringLiteral("btn_homeLogin")));
    }

    void cleanup() { m_w.reset(); }

    // Tab, Enter and typing are the view's own keys; only a key no item took is the
    // application's key event, which ends the app at the next cloud-list event before a
    // send.
    void keysTheViewTakesDoNotEndTheApp()
    {
        auto* main = openMainScreen();
        QVERIFY(main);
        serveEmptyCloudList();
        QVERIFY(tabTo(*m_w, QStringLiteral("topmenuView")));
        m_w->key(Qt::Key_Return);
        QTRY_VERIFY(m_w->item(QStringLiteral("btnSharecloud")));
        QVERIFY(tabTo(*m_w, QStringLiteral("btnSharecloud")));
        m_w->key(Qt::Key_Return);
        QTRY_VERIFY(m_w->item(QStringLiteral("novideosaved2")));
        QCOMPARE(m_w->shell.state()->shutdownApp(), 0);
        QCOMPARE(m_w->events.quitCalls, 0);

        // A key that nothing on the page takes is the application's.
        m_w->key(Qt::Key_X);
        QCOMPARE(m_w->shell.state()->shutdownApp(), 1);
        m_w->click(QStringLiteral("topmenuView"));
        QTRY_VERIFY(m_w->item(QStringLiteral("btnSharecloud")));
        const auto before = m_w->server.requests().size();
        m_w->click(QStringLiteral("btnSharecloud"));
        QTRY_VERIFY(m_w->server.requests().size() > before);
        QTRY_VERIFY(m_w->events.quitCalls > 0);
    }

    // After "Invalid email or password" and OK, the keyboard is in the e-mail field, so
    // what the user types next is not lost.
    void refusedLogInGivesTheEmailFieldTheKeyboard()
    {
        m_w->answer({ { "/login/", "resultMsg=LOGIN_INVALID" } });
        m_w->click(QStringLiteral("btn_homeLogin"));
        QTRY_VERIFY(m_w->focused(QStringLiteral("email_txt2")));
        m_w->type(QStringLiteral("ann@example.com"));
        m_w->key(Qt::Key_Tab);
        m_w->type(QStringLiteral("wrong"));
        m_w->key(Qt::Key_Return);
        QTRY_VERIFY(m_w->item(QStringLiteral("msg_LoginError3")));
        QTRY_VERIFY(m_w->focused(QStringLiteral("btn_loginOK")));
        m_w->key(Qt::Key_Return);
        QTRY_VERIFY(!m_w->item(QStringLiteral("btn_loginOK")));
        QTRY_VERIFY(m_w->focused(QStringLiteral("email_txt2")));
        QTest::qWait(50); // nothing takes it away afterwards
        QVERIFY(m_w->focused(QStringLiteral("email_txt2")));
    }

    // A field never holds more than the service takes, counted in UTF-8 bytes as the
    // service counts: the user name 64, the e-mail address 254.
    void fieldsTakeNoMoreThanTheServiceAccepts_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("user name, ASCII")
            << "username_txt" << QString(70, u'a') << QString(64, u'a');
        QTest::newRow("user name, two bytes a character")
            << "username_txt" << QString(40, QChar(0xe9)) << QString(32, QChar(0xe9));
        QTest::newRow("e-mail address") << "email_txt" << QString(260, u'b') << QString(254, u'b');
    }

    void fieldsTakeNoMoreThanTheServiceAccepts()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        m_w->click(QStringLiteral("btn_homeSignup"));
        QTRY_VERIFY(m_w->focused(QStringLiteral("email_txt")));
        m_w->click(field);
        QTRY_VERIFY(m_w->focused(field));
        for (const QChar c : typed)
            QTest::sendKeyEvent(QTest::Click, m_w->window, Qt::Key_unknown, QString(c), {});
        QCOMPARE(m_w->item(field)->property("text").toString(), kept);
        auto* signup = qobject_cast<SignupScreen*>(m_w->shell.screen());
        QVERIFY(signup);
        const auto* input = field == u"username_txt" ? signup->username_txt : signup->email_txt;
        QCOMPARE(input->text(), kept);
    }

private:
    MainScreen* openMainScreen()
    {
        m_w->answer({ { "/chk2/", "resultMsg=ACCT_INVALID" } });
        m_w->shell.goTo(ScreenId::Main);
        if (!QTest::qWaitFor(
                [this] { return m_w->item(QStringLiteral("topmenuView")) != nullptr; }))
            return nullptr;
        return qobject_cast<MainScreen*>(m_w->shell.screen());
    }

    void serveEmptyCloudList()
    {
        m_w->answer({ { "/getvids/",
                          "resultMsg=REQUEST_VALID&videoids=0&orients=0&movieids=0&cdates=0"
                          "&vcount=0&thumbsize=0" },
            { "/adverts/", "adslist=&adsurllist=" }, { "/chk2/", "resultMsg=ACCT_INVALID" } });
    }

    std::unique_ptr<ViewWindow> m_w;
};

QTEST_MAIN(TestFirstUse)
#include "tst_firstuse.moc"
