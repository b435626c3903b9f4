// One user's road through the real view and the real stand-in service: sign up, record
// a take on the test card, watch it, look at the prefs page, log out, start again and
// log in. Real mouse and key events go to the items found by their object names.

#include "app/desktopapp.h"
#include "app/mainscreen.h"
#include "serviceprocess.h"
#include "support/fakeplatform.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

namespace {

// One start of the app, as main() builds it, on the folders and service given.
struct AppRun
{
    AppRun(TempFolders& folders, const pelumo::ServiceProcess& service)
        : app(folders, appEvents,
            Addresses { QString::fromStdString(service.serviceUrl()), QStringLiteral("127.0.0.1"),
                service.mediaPort(), QString::fromStdString(service.serviceUrl()), 30000 })
    {
        app.start();
        window = app.window();
    }

    FakeAppEvents appEvents;
    DesktopApp app;
    QQuickWindow* window = nullptr;
};

QQuickItem* findIn(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name && item->isVisible())
        return item;
    for (auto* child : item->childItems()) {
        if (auto* found = findIn(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QDir().mkpath(QStringLiteral(PELUMO_SHOT_DIR));
        m_service = std::make_unique<pelumo::ServiceProcess>();
    }

    void cleanupTestCase()
    {
        m_app.reset();
        m_service.reset();
    }

    void oneUsersRoad()
    {
        m_app = std::make_unique<AppRun>(m_folders, *m_service);
        QVERIFY(m_app->window);
        QVERIFY(QTest::qWaitForWindowExposed(m_app->window));

        // Sign up.
        QTRY_VERIFY(item("btn_homeSignup"));
        shoot("01-home");
        click("btn_homeSignup");
        QTRY_VERIFY(item("SignupScreen"));
        type("email_txt", m_email);
        type("username_txt", QStringLiteral("Ann"));
        type("passwd_txt", m_password);
        shoot("02-signup");
        click("btn_signupSignup");
        QTRY_VERIFY_WITH_TIMEOUT(item("MainScreen"), 20000);
        auto* main = qobject_cast<MainScreen*>(m_app->app.shell().screen());
        QVERIFY(main);
        QTRY_COMPARE(main->controls()->usernameHolder->text(), QStringLiteral("Logged in as: Ann"));
        QVERIFY(!m_app->app.shell().state()->thisSenderUID().isEmpty());
        shoot("03-record-page");

        // Record a take on the test card; it plays back to its end.
        click("btnMainRecord2");
        QTRY_VERIFY(item("btn_recorderRecord"));
        click("btn_recorderRecord");
        QTRY_VERIFY_WITH_TIMEOUT(m_app->app.cameraApp().property("seconds").toInt() >= 1, 20000);
        shoot("04-recording");
        click("btn_recorderStop");
        QTRY_VERIFY_WITH_TIMEOUT(main->controls()->btnStop->shown(), 20000);
        shoot("05-playing");
        QTRY_VERIFY_WITH_TIMEOUT(main->controls()->btnSendTo999->shown(), 20000);
        QVERIFY(QFile::exists(main->state()._videoIDNewestPath));
        shoot("06-preview");

        // Prefs page, then log out.
        click("topmenuSettings");
        QTRY_VERIFY(item("btn_mainLogout"));
        shoot("07-prefs");
        click("btn_mainLogout");
        QTRY_COMPARE(m_app->appEvents.quitCalls, 1);

        // The next start: the HomeScreen, then log in.
        m_app.reset();
        m_app = std::make_unique<AppRun>(m_folders, *m_service);
        QVERIFY(QTest::qWaitForWindowExposed(m_app->window));
        QTRY_VERIFY(item("btn_homeLogin"));
        click("btn_homeLogin");
        QTRY_VERIFY(item("LoginScreen"));
        type("email_txt2", m_email);
        type("passwd_txt2", m_password);
        click("btn_loginLogin");
        QTRY_VERIFY_WITH_TIMEOUT(item("MainScreen"), 20000);
        main = qobject_cast<MainScreen*>(m_app->app.shell().screen());
        QTRY_COMPARE(main->controls()->usernameHolder->text(), QStringLiteral("Logged in as: Ann"));
        shoot("08-logged-in-again");
    }

private:
    QQuickItem* item(const char* name) const
    {
        return m_app->window ? findIn(m_app->window->contentItem(), QString::fromLatin1(name))
                             : nullptr;
    }

    void click(const char* name)
    {
        auto* target = item(name);
        QVERIFY2(target, name);
        const auto centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        // Far apart in time from the last click, so no two make a double click.
        QTest::mouseClick(m_app->window, Qt::LeftButton, {}, centre.toPoint(), 600);
    }

    void type(const char* name, const QString& text)
    {
        click(name);
        for (const QChar c : text)
            QTest::keyClick(m_app->window, c.toLatin1());
    }

    void shoot(const char* step)
    {
        QVERIFY(m_app->window->grabWindow().save(
            QDir(QStringLiteral(PELUMO_SHOT_DIR)).filePath(QString::fromLatin1(step) + ".png")));
    }

    TempFolders m_folders;
    std::unique_ptr<pelumo::ServiceProcess> m_service;
    std::unique_ptr<AppRun> m_app;
    const QString m_email = QStringLiteral("ann@example.com");
    const QString m_password = QStringLiteral("s3cret-pass");
};

QTEST_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
