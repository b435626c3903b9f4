#include "app/homescreen.h"
#include "app/shell.h"
#include "service/serviceclient.h"
#include "store/store.h"
#include "support/fakeplatform.h"
#include "support/loopbackserver.h"

#include <QAccessible>
#include <QDir>
#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

class TestView : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_folders = std::make_unique<TempFolders>();
        m_server = std::make_unique<LoopbackServer>();
        m_store = std::make_unique<Store>(m_folders->privateStorage());
        m_service = std::make_unique<ServiceClient>(m_network,
            Addresses{m_server->baseUrl(), QStringLiteral("127.0.0.1"), 81, m_server->baseUrl(), 5000});
        m_shell = std::make_unique<Shell>(Shell::Services{*m_store, *m_service, m_events, m_browser});
        m_shell->start();
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->setInitialProperties({{QStringLiteral("shell"), QVariant::fromValue(m_shell.get())}});
        m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Pelumo/Main.qml")));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanup()
    {
        m_engine.reset();
        m_shell.reset();
        m_service.reset();
        m_store.reset();
        m_server.reset();
        m_folders.reset();
    }

    void windowIsTitledAndScalesTheDesign()
    {
        QCOMPARE(m_window->title(), QStringLiteral("Pelumo"));
        auto* design = findItem(QStringLiteral("design"));
        QVERIFY(design);
        QCOMPARE(design->width(), 480.0);
        QCOMPARE(design->height(), 800.0);
        m_window->resize(720, 1000); // 1.5 across, 1.25 down: the smaller wins
        QTRY_COMPARE(design->scale(), 1.25);
        QCOMPARE(design->x(), 0.0);
        QCOMPARE(design->y(), 0.0);
    }

    void homeScreenControlsAreBound()
    {
        auto* home = qobject_cast<HomeScreen*>(m_shell->screen());
        QVERIFY(home);
        QTRY_VERIFY(home->btn_homeLogin->shown());
        for (auto* control : {home->btn_homeLogin, home->btn_homeSignup, home->msg_storeError}) {
            auto* item = findItem(control->objectName());
            QVERIFY2(item, qPrintable(control->objectName()));
            QCOMPARE(item->isVisible(), control->shown());
            control->setShown(!control->shown());
            QCOMPARE(item->isVisible(), control->shown());
            control->setShown(!control->shown());
            QCOMPARE(item->x(), control->x());
            QCOMPARE(item->y(), control->y());

            auto* accessible = QAccessible::queryAccessibleInterface(item);
            QVERIFY(accessible);
            QCOMPARE(accessible->text(QAccessible::Name), control->objectName());
            QCOMPARE(accessible->text(QAccessible::Description), control->text());
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(findItem(QStringLiteral("btn_homeLogin")))->role(),
            QAccessible::Button);
        QCOMPARE(QAccessible::queryAccessibleInterface(findItem(QStringLiteral("msg_storeError")))->role(),
            QAccessible::StaticText);
        shoot(QStringLiteral("homescreen.png"));
    }

    void hoverHighlightsAndAClickGoesToTheLoginScreen()
    {
        auto* home = qobject_cast<HomeScreen*>(m_shell->screen());
        QTRY_VERIFY(home->btn_homeLogin->shown());
        auto* item = findItem(QStringLiteral("btn_homeLogin"));
        QVERIFY(item);
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseMove(m_window, centre);
        QTRY_VERIFY(home->btn_homeLogin->highlighted());
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre);
        QTRY_COMPARE(m_shell->screenName(), QStringLiteral("LoginScreen"));
        QTRY_VERIFY(findItem(QStringLiteral("LoginScreen")));
        QTRY_VERIFY(!findItem(QStringLiteral("HomeScreen")));

        // The press action of a screen reader does what a tap does.
        auto* back = findItem(QStringLiteral("btn_loginBack"));
        QVERIFY(back);
        auto* action = QAccessible::queryAccessibleInterface(back)->actionInterface();
        QVERIFY(action);
        action->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(m_shell->screenName(), QStringLiteral("HomeScreen"));
        QTRY_VERIFY(findItem(QStringLiteral("HomeScreen")));
    }

private:
    // Searches the visual tree, which is what a user and a screen reader see.
    QQuickItem* findItem(const QString& name) const { return findIn(m_window->contentItem(), name); }

    static QQuickItem* findIn(QQuickItem* item, const QString& name)
    {
        if (item->objectName() == name)
            return item;
        for (auto* child : item->childItems()) {
            if (auto* found = findIn(child, name))
                return found;
        }
        return nullptr;
    }

    void shoot(const QString& file)
    {
        QDir().mkpath(QStringLiteral(PELUMO_SHOT_DIR));
        QVERIFY(m_window->grabWindow().save(QDir(QStringLiteral(PELUMO_SHOT_DIR)).filePath(file)));
    }

    std::unique_ptr<TempFolders> m_folders;
    std::unique_ptr<LoopbackServer> m_server;
    QNetworkAccessManager m_network;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<ServiceClient> m_service;
    FakeAppEvents m_events;
    RecordingBrowser m_browser;
    std::unique_ptr<Shell> m_shell;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;
};

QTEST_MAIN(TestView)
#include "tst_view.moc"
