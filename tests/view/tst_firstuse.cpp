// What a new user meets in the first minutes, with real mouse and key events on the real
// window: keys the view takes, the keyboard after a refused log-in, field lengths the
// service accepts, focus rings, taps on page indicators and switches, the preview and
// thumbnail pictures.

#include "account/signupscreen.h"
#include "app/mainscreen.h"
#include "controls/maincontrols.h"
#include "controls/mainstate.h"
#include "doubleclick.h"
#include "service/formanswer.h"
#include "viewwindow.h"

#include <QBuffer>
#include <QTest>
#include <functional>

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
        QTest::newRow("e-mail address, two bytes a character")
            << "email_txt" << QString(130, QChar(0xe9)) << QString(127, QChar(0xe9));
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

    // Two quick presses on a switch are two presses: two notices, and the switch ends
    // where it began.
    void twoQuickPressesFlipASwitchTwice_data()
    {
        QTest::addColumn<QString>("off");
        QTest::addColumn<QString>("on");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("delivery notice")
            << "checkboxNotify0"
            << "checkboxNotify1" << QByteArray("/process/processSendConfirm.cfm");
        QTest::newRow("public") << "checkboxPublic0"
                                << "checkboxPublic1"
                                << QByteArray("/process/processMakePublic.cfm");
    }

    void twoQuickPressesFlipASwitchTwice()
    {
        QFETCH(QString, off);
        QFETCH(QString, on);
        QFETCH(QByteArray, path);
        QVERIFY(openCloudEntry());
        QTRY_VERIFY(m_w->item(off));
        doubleClick(m_w->centreOf(off), [&] { return m_w->item(on) != nullptr; });
        QTRY_COMPARE(requestsTo(path).size(), 2);
        QVERIFY(requestsTo(path).at(0).endsWith("=1"));
        QVERIFY(requestsTo(path).at(1).endsWith("=0"));
        QTRY_VERIFY(m_w->item(off));
        QVERIFY(!m_w->item(on));
    }

    // After a send the Videos indicator takes taps and does nothing: the menu item under
    // it does not run (it would close the open delete box).
    void theIndicatorAfterASendTakesTapsAndDoesNothing()
    {
        QVERIFY(openCloudEntry());
        m_w->click(QStringLiteral("btnSendTo999"));
        QTRY_COMPARE(m_w->shell.state()->sharePressed(), 1);
        m_w->click(QStringLiteral("btnDelete"));
        QTRY_VERIFY(m_w->item(QStringLiteral("statusmsg_areyousure")));
        QVERIFY(m_w->item(QStringLiteral("initPickerSwitch00")));
        m_w->click(QStringLiteral("initPickerSwitch00"));
        QTest::qWait(100); // nothing to wait for: nothing may happen
        QVERIFY(m_w->item(QStringLiteral("statusmsg_areyousure")));
        // The page's other controls still work: Cancel closes the box.
        m_w->click(QStringLiteral("btn_areyousure_no"));
        QTRY_VERIFY(!m_w->item(QStringLiteral("statusmsg_areyousure")));
    }

    // The focus ring shows once the keyboard is used, not when a popup's OK takes the
    // focus after a tap, and goes again with the next tap.
    void theFocusRingShowsOnlyAfterKeys()
    {
        m_w->click(QStringLiteral("btn_homeLogin"));
        QTRY_VERIFY(m_w->item(QStringLiteral("btn_loginLogin")));
        m_w->click(QStringLiteral("btn_loginLogin"));
        QTRY_VERIFY(m_w->focused(QStringLiteral("btn_loginOK")));
        QTest::qWait(50);
        QVERIFY(!m_w->item(QStringLiteral("focusRing")));
        m_w->key(Qt::Key_Tab);
        QTRY_VERIFY(ringAroundTheFocus());
        // A tap puts the ring away: OK, then Log in again, a while after the last tap.
        QTest::lastMouseTimestamp += 1000;
        m_w->click(QStringLiteral("btn_loginOK"));
        QTRY_VERIFY(!m_w->item(QStringLiteral("btn_loginOK")));
        QTest::lastMouseTimestamp += 1000;
        m_w->click(QStringLiteral("btn_loginLogin"));
        QTRY_VERIFY(m_w->focused(QStringLiteral("btn_loginOK")));
        QTest::qWait(50);
        QVERIFY(!m_w->item(QStringLiteral("focusRing")));
    }

    // A thumbnail is drawn at 1.5 times its size when landscape and 2.6 times otherwise,
    // capped to the 360 x 240 frame keeping its shape.
    void thumbnailsAtTheirScaleCappedToTheFrame_data()
    {
        QTest::addColumn<QSize>("thumbnail");
        QTest::addColumn<QSizeF>("drawn");
        QTest::newRow("small landscape") << QSize(160, 106) << QSizeF(240, 159);
        QTest::newRow("portrait, capped") << QSize(80, 120) << QSizeF(160, 240);
        QTest::newRow("square, capped") << QSize(100, 100) << QSizeF(240, 240);
        QTest::newRow("the service's landscape") << QSize(360, 240) << QSizeF(360, 240);
        QTest::newRow("the service's portrait") << QSize(160, 240) << QSizeF(160, 240);
    }

    void thumbnailsAtTheirScaleCappedToTheFrame()
    {
        QFETCH(QSize, thumbnail);
        QFETCH(QSizeF, drawn);
        QImage picture(thumbnail, QImage::Format_RGB32);
        picture.fill(QColor(30, 110, 170));
        QVERIFY(openCloudEntry(picture));
        auto* panel = m_w->item(QStringLiteral("previewBack"));
        QTRY_VERIFY(panel && panel->property("status").toInt() == 1); // ready
        QCOMPARE(QSizeF(panel->width(), panel->height()), drawn);
        QCOMPARE(panel->mapToScene(QPointF(0, 0)), QPointF(60, 120));
        const QImage shot = m_w->window->grabWindow();
        QCOMPARE(QColor(shot.pixel(62 + int(drawn.width()) - 4, 122)), QColor(30, 110, 170));
    }

    // When a new recording has played to its end, the frame shows that clip's picture,
    // not the cloud thumbnail shown before it.
    void thePreviewShowsTheNewClipNotTheLastThumbnail()
    {
        QImage picture(360, 240, QImage::Format_RGB32);
        picture.fill(QColor(30, 110, 170));
        QVERIFY(openCloudEntry(picture));
        auto* main = qobject_cast<MainScreen*>(m_w->shell.screen());
        QTRY_VERIFY(main->controls()->previewBack->hasImage());
        m_w->click(QStringLiteral("topmenuRecord"));
        QTRY_VERIFY(m_w->item(QStringLiteral("btnMainRecord2")));
        m_w->click(QStringLiteral("btnMainRecord2"));
        QTRY_VERIFY(m_w->item(QStringLiteral("btn_recorderRecord")));
        QTest::lastMouseTimestamp += 1000;
        m_w->click(QStringLiteral("btn_recorderRecord"));
        QTRY_VERIFY(m_w->cameraApp.isRecording());
        QTRY_VERIFY(m_w->item(QStringLiteral("btn_recorderStop")));
        QTRY_VERIFY_WITH_TIMEOUT(m_w->cameraApp.seconds() >= 1, 10000); // a clip to play
        m_w->click(QStringLiteral("btn_recorderStop"));
        // The clip plays and ends: the preview page with the picker indicator.
        QTRY_VERIFY_WITH_TIMEOUT(m_w->item(QStringLiteral("initPickerSwitch00"))
                && m_w->item(QStringLiteral("btnSendTo999"))
                && !m_w->item(QStringLiteral("btnStop")),
            30000);
        const QImage shot = m_w->window->grabWindow();
        for (const QPoint at : { QPoint(100, 160), QPoint(240, 240), QPoint(400, 340) })
            QVERIFY2(QColor(shot.pixel(at)) != QColor(30, 110, 170),
                qPrintable(
                    QStringLiteral("the cloud thumbnail shows at %1,%2").arg(at.x()).arg(at.y())));
        QVERIFY(main->controls()->previewBack->image().pixelColor(0, 0) != QColor(30, 110, 170));
    }

private:
    [[nodiscard]] bool ringAroundTheFocus() const
    {
        auto* ring = m_w->item(QStringLiteral("focusRing"));
        return ring && ring->parentItem() == m_w->window->activeFocusItem();
    }

    // The query strings of the requests to `path`, in the order sent.
    [[nodiscard]] QList<QByteArray> requestsTo(const QByteArray& path) const
    {
        QList<QByteArray> found;
        for (const auto& request : m_w->server.requests()) {
            if (request.path() == path)
                found.append(request.target);
        }
        return found;
    }

    void doubleClick(QPoint at, const std::function<bool()>& between)
    {
        ::doubleClickAcross(m_w->window, at, between);
    }

    // The picker page with one cloud entry on show, its switches and buttons up; with
    // `thumbnail` null the entry has none.
    bool openCloudEntry(const QImage& thumbnail = {})
    {
        if (!openMainScreen())
            return false;
        QByteArray png;
        if (!thumbnail.isNull()) {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            thumbnail.save(&buffer, "PNG");
        }
        m_w->answer({ { "/getvids/",
                          "resultMsg=REQUEST_VALID&videoids=r0&orients=landscape&movieids=m0"
                          "&cdates=Mar%201&vcount=0&thumbsize=160x106" },
            { "/adverts/", "adslist=&adsurllist=" }, { "/chk2/", "resultMsg=ACCT_INVALID" },
            { "/videobank/videogreetings/thumbs/r0.jpg", png } });
        m_w->click(QStringLiteral("topmenuView"));
        if (!QTest::qWaitFor([this] { return m_w->item(QStringLiteral("btnSharecloud")); }))
            return false;
        m_w->click(QStringLiteral("btnSharecloud"));
        return QTest::qWaitFor([this] {
            return m_w->item(QStringLiteral("btnDelete"))
                && m_w->item(QStringLiteral("checkboxNotify0"));
        });
    }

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
