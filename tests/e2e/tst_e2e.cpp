// One user's road through the real view and the real stand-in service: sign up, record a
// take on the test card, watch it, send it, share its link, open the viewer page, browse
// it in the cloud, flip both switches, stream it, delete it, log out, start again, log in
// and find the deleted clip sent anew; log out again and find that another account
// choosing the same file sends it as its own. Real mouse and key events go to the items found by
// their object names; a screenshot of each step lands in the build folder.

#include "app/desktopapp.h"
#include "app/mainscreen.h"
#include "controls/imageholder.h"
#include "serviceprocess.h"
#include "support/fakeplatform.h"
#include "support/sqlfile.h"

#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <memory>

namespace {

// One start of the app, as main() builds it, on the folders and service given.
struct AppRun
{
    AppRun(TempFolders& folders, const pelumo::ServiceProcess& service)
        : app(folders, appEvents,
            Addresses { QString::fromStdString(service.serviceUrl()), QStringLiteral("127.0.0.1"),
                service.mediaPort(), QString::fromStdString(service.serviceUrl()), 30000,
                QStringLiteral("http://127.0.0.1:%1").arg(service.mediaPort()) })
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

        auto* c = main->controls();
        const auto clipUrl = main->state()._videoIDNewest;

        // Send: one upload with a live percentage, then the share sheet with the link.
        click("btnSendTo999");
        QTRY_VERIFY_WITH_TIMEOUT(!c->txt_mc3->text().isEmpty(), 20000);
        shoot("07-uploading");
        // The upload is over once the app has recorded it.
        QTRY_COMPARE_WITH_TIMEOUT(appRecords(), 1, 60000);
        QVERIFY(!c->uploadProgressBack->shown());
        QCOMPARE(m_app->app.shell().state()->sharePressed(), 1);
        click("btnSendTo999");
        QTRY_VERIFY_WITH_TIMEOUT(m_app->app.shareSheet().shown(), 20000);
        const auto link = m_app->app.shareSheet().link();
        const auto vid = QUrlQuery(QUrl(link)).queryItemValue(QStringLiteral("v"));
        QCOMPARE(vid.size(), 8);
        QCOMPARE(m_app->app.shareSheet().subject(), QStringLiteral("New video msg from Ann"));
        QTRY_VERIFY(item("shareSheet"));
        shoot("08-share-sheet");
        click("btn_shareClose");
        QTRY_VERIFY(!m_app->app.shareSheet().shown());

        // The viewer page names the clip; loading it counts no view (a play in a browser
        // does, which tst_viewer checks).
        QVERIFY(waitForServed(mediaPath("/videobank/videogreetings/" + vid + ".mp4")));
        const auto page = get(QUrl(link));
        QVERIFY2(page.contains(vid.toUtf8() + ".mp4"), page.constData());
        QVERIFY(page.contains("A video message from Ann"));
        QVERIFY(page.contains("0 views"));
        QVERIFY(get(QUrl(link)).contains("0 views"));

        // The cloud list shows the clip with its thumbnail; both switches reach its record.
        // (After a send the Videos indicator on show takes no taps: by way of Record.)
        click("topmenuRecord");
        QTRY_VERIFY(item("initRecordSwitch00"));
        click("topmenuView");
        QTRY_VERIFY(item("btnSharecloud"));
        QVERIFY(waitForServed(mediaPath("/videobank/videogreetings/" + vid + ".777.flv")));
        click("btnSharecloud");
        QTRY_VERIFY_WITH_TIMEOUT(main->state().movieName == vid, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(c->previewBack->hasImage(), 20000);
        QTRY_VERIFY(item("checkboxNotify0"));
        shoot("09-cloud-list");
        click("checkboxNotify0");
        QTRY_VERIFY(item("checkboxPublic0"));
        click("checkboxPublic0");
        QTRY_COMPARE_WITH_TIMEOUT(
            serviceRow("SELECT send_notice, public FROM clips WHERE vid = '" + vid + "'"),
            QStringLiteral("1|1"), 20000);

        // Stream it to the end: the same entry comes back.
        click("btnPreview");
        QTRY_VERIFY_WITH_TIMEOUT(c->btnStop->shown(), 20000);
        shoot("10-streaming");
        QTRY_VERIFY_WITH_TIMEOUT(!c->btnStop->shown() && c->btnPreview->shown(), 30000);
        QCOMPARE(main->state().movieName, vid);

        // Delete it: the no-videos notice.
        click("btnDelete");
        QTRY_VERIFY(item("btn_areyousure_yes"));
        shoot("11-delete-confirmation");
        click("btn_areyousure_yes");
        QTRY_VERIFY_WITH_TIMEOUT(c->novideosaved2->shown(), 20000);
        QCOMPARE(serviceRow("SELECT count(*) FROM clips WHERE vid = '" + vid + "'"),
            QStringLiteral("0"));
        shoot("12-no-videos");

        // Prefs page, then log out.
        click("topmenuSettings");
        QTRY_VERIFY(item("btn_mainLogout"));
        shoot("13-prefs");
        click("btn_mainLogout");
        QTRY_COMPARE(m_app->appEvents.quitCalls, 1);

        // The next start: the HomeScreen, then log in.
        m_app.reset();
        m_app = std::make_unique<AppRun>(m_folders, *m_service);
        QVERIFY(QTest::qWaitForWindowExposed(m_app->window));
        QTRY_VERIFY(item("btn_homeLogin"));
        shoot("14-home-again");
        click("btn_homeLogin");
        QTRY_VERIFY(item("LoginScreen"));
        type("email_txt2", m_email);
        type("passwd_txt2", m_password);
        click("btn_loginLogin");
        QTRY_VERIFY_WITH_TIMEOUT(item("MainScreen"), 20000);
        main = qobject_cast<MainScreen*>(m_app->app.shell().screen());
        QTRY_COMPARE(main->controls()->usernameHolder->text(), QStringLiteral("Logged in as: Ann"));

        // The recorded clip, chosen from disk, was deleted in the cloud: its link answers
        // nothing, so the send uploads it again and the sheet then has the new link.
        const auto ann = m_app->app.shell().state()->thisSenderUID();
        const auto again = sendChosenClip(clipUrl, 2);
        QVERIFY(!again.isEmpty());
        QVERIFY(again != link);
        shoot("15-shared-again");

        // Log out; another account chooses the same file: Ann's link is not Bob's to share.
        click("topmenuSettings");
        QTRY_VERIFY(item("btn_mainLogout"));
        click("btn_mainLogout");
        QTRY_COMPARE(m_app->appEvents.quitCalls, 1);
        m_app.reset();
        m_app = std::make_unique<AppRun>(m_folders, *m_service);
        QVERIFY(QTest::qWaitForWindowExposed(m_app->window));
        QTRY_VERIFY(item("btn_homeSignup"));
        click("btn_homeSignup");
        QTRY_VERIFY(item("SignupScreen"));
        type("email_txt", QStringLiteral("bob@example.com"));
        type("username_txt", QStringLiteral("Bob"));
        type("passwd_txt", m_password);
        click("btn_signupSignup");
        QTRY_VERIFY_WITH_TIMEOUT(item("MainScreen"), 20000);
        main = qobject_cast<MainScreen*>(m_app->app.shell().screen());
        QTRY_COMPARE(main->controls()->usernameHolder->text(), QStringLiteral("Logged in as: Bob"));
        const auto bobs = sendChosenClip(clipUrl, 3);
        QVERIFY(!bobs.isEmpty());
        QVERIFY(bobs != link && bobs != again);
        QCOMPARE(m_app->app.shareSheet().subject(), QStringLiteral("New video msg from Bob"));
        QCOMPARE(appRecordOwners(),
            QStringList({ ann, ann, m_app->app.shell().state()->thisSenderUID() }));
    }

private:
    // Chooses the clip from disk on the picker page and sends it: the first press uploads
    // (the app's records then number `records`), the second opens the sheet; its link.
    QString sendChosenClip(const QString& clipUrl, int records)
    {
        auto* main = qobject_cast<MainScreen*>(m_app->app.shell().screen());
        if (!main)
            return {};
        click("topmenuView");
        if (!QTest::qWaitFor([&] { return item("btnSharephone") != nullptr; }))
            return {};
        click("btnSharephone");
        if (!QTest::qWaitFor([&] { return m_app->app.fileChooser().isActive(); }))
            return {};
        m_app->app.fileChooser().accept(QUrl(clipUrl));
        if (!QTest::qWaitFor([&] { return main->controls()->btnSendTo999->shown(); }, 30000))
            return {};
        click("btnSendTo999");
        if (!QTest::qWaitFor([&] { return appRecords() == records; }, 60000))
            return {};
        if (m_app->app.shareSheet().shown())
            return {}; // the first press shares nothing
        click("btnSendTo999");
        if (!QTest::qWaitFor([&] { return m_app->app.shareSheet().shown(); }, 20000))
            return {};
        const auto link = m_app->app.shareSheet().link();
        click("btn_shareClose");
        return link;
    }

    // The account of each of the app's records of uploaded clips, oldest first.
    QStringList appRecordOwners()
    {
        const auto rows
            = sqlRows(QDir(m_folders.privateStorage()).filePath(QStringLiteral("pelumo03071.db")),
                QStringLiteral("SELECT uid FROM myvideos ORDER BY id"));
        QStringList owners;
        for (const auto& row : rows.value_or(QList<QStringList> {}))
            owners.append(row.value(0));
        return owners;
    }

    QUrl mediaPath(const QString& path) const
    {
        return QUrl(QString::fromStdString(m_service->mediaUrl()) + path);
    }

    // A GET through a manager of the test's own, as a browser would make it.
    QByteArray get(const QUrl& url, int* status = nullptr)
    {
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
        QEventLoop loop;
        connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        if (status)
            *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return reply->readAll();
    }

    // Transcoding runs after the upload; the clip is served once it is done.
    // The service transcodes in the background: four ffmpeg runs, slow on a loaded machine.
    bool waitForServed(const QUrl& url)
    {
        return QTest::qWaitFor(
            [&] {
                int status = 0;
                get(url, &status);
                return status == 200 || status == 206;
            },
            120000);
    }

    // The app's own records of uploaded clips.
    int appRecords()
    {
        const auto rows
            = sqlRows(QDir(m_folders.privateStorage()).filePath(QStringLiteral("pelumo03071.db")),
                QStringLiteral("SELECT count(*) FROM myvideos"));
        return rows && !rows->isEmpty() ? rows->first().value(0).toInt() : -1;
    }

    // One row of the service's own database, its columns joined by "|".
    QString serviceRow(const QString& sql)
    {
        const auto rows
            = sqlRows(QString::fromStdString((m_service->dataDir() / "pelumo.db").string()), sql);
        return rows && !rows->isEmpty() ? rows->first().join(u'|') : QString();
    }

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
