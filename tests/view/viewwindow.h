#pragma once

#include "app/maskedfieldaccessible.h"
#include "app/shell.h"
#include "app/viewfont.h"
#include "platform/appevents.h"
#include "platform/desktopcameraapp.h"
#include "platform/desktopcameras.h"
#include "platform/filechooser.h"
#include "platform/playerthreads.h"
#include "platform/sharesheet.h"
#include "service/serviceclient.h"
#include "store/store.h"
#include "support/fakeplatform.h"
#include "support/loopbackserver.h"
#include "support/shownitem.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

// The desktop's application events, as the app has them, with the end of the app
// recorded instead of done.
class ViewAppEvents : public DesktopAppEvents
{
public:
    void quit() override { ++quitCalls; }
    int quitCalls = 0;
};

// The app's core and its real window on a loopback service, with the desktop share
// sheet, file chooser and camera application (its test card: there is no camera here).
// Items are found by object name and driven with real mouse and key events.
struct ViewWindow
{
    ViewWindow()
        : store(folders.privateStorage())
        , service(network,
              Addresses { server.baseUrl(), QStringLiteral("127.0.0.1"), server.port(),
                  server.baseUrl(), 5000, server.baseUrl() })
        , cameraApp(folders, cameras)
        , shell({ store, service, events, browser, cameras, cameraApp, folders, shareSheet,
              fileChooser, playerThreads })
    { }

    // Starts the core and shows the window; false when the window did not come up.
    [[nodiscard]] bool open()
    {
        shell.start();
        engine.setInitialProperties({ { QStringLiteral("shell"), QVariant::fromValue(&shell) },
            { QStringLiteral("cameraApp"), QVariant::fromValue<QObject*>(&cameraApp) },
            { QStringLiteral("shareSheet"), QVariant::fromValue<QObject*>(&shareSheet) },
            { QStringLiteral("fileChooser"), QVariant::fromValue<QObject*>(&fileChooser) } });
        installViewFont(); // as the app does
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Pelumo/Main.qml")));
        installMaskedFieldAccessible(); // as the app does
        if (engine.rootObjects().isEmpty())
            return false;
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        if (!window)
            return false;
        window->requestActivate();
        return QTest::qWaitForWindowExposed(window) && QTest::qWaitForWindowActive(window);
    }

    // The shown item of that name, as a user sees it; nullptr when none is shown.
    [[nodiscard]] QQuickItem* item(const QString& name) const
    {
        return window ? shownItem(window->contentItem(), name) : nullptr;
    }

    [[nodiscard]] QPoint centreOf(const QString& name) const
    {
        auto* found = item(name);
        return found ? found->mapToScene(QPointF(found->width() / 2, found->height() / 2)).toPoint()
                     : QPoint();
    }

    [[nodiscard]] bool focused(const QString& name) const
    {
        auto* found = item(name);
        return found && found->hasActiveFocus();
    }

    void click(const QString& name) const
    {
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(name));
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) const
    {
        QTest::keyClick(window, key, modifiers);
    }

    void type(const QString& text) const
    {
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }

    // Answers every request of the service with the body of that path.
    void answer(const QHash<QByteArray, QByteArray>& bodies)
    {
        server.setScript([bodies](const LoopbackServer::Request& request) {
            return LoopbackServer::Reply { 200, bodies.value(request.path()) };
        });
    }

    // A cloud of clips: `list` answers "/getvids/" and `adverts` "/adverts/", the account
    // check finds no account, every stream is held open, and any other path is a file in
    // the folder `media` (the thumbnails).
    void serveCloud(const QByteArray& list, const QByteArray& adverts, const QString& media)
    {
        server.setScript([list, adverts, media](const LoopbackServer::Request& request) {
            const auto path = request.path();
            LoopbackServer::Reply reply;
            if (path == "/getvids/")
                reply.body = list;
            else if (path == "/adverts/")
                reply.body = adverts;
            else if (path == "/chk2/" || path == "/deletevids/")
                reply.body = "resultMsg=ACCT_INVALID";
            else if (path.endsWith(".777.flv"))
                reply.mode = LoopbackServer::Reply::Mode::Hold;
            else
                reply.file
                    = QDir(media).filePath(QString::fromUtf8(path)
                                               .remove(QStringLiteral("/videobank/videogreetings"))
                                               .mid(1));
            return reply;
        });
    }

    TempFolders folders;
    LoopbackServer server;
    QNetworkAccessManager network;
    Store store;
    ServiceClient service;
    ViewAppEvents events;
    RecordingBrowser browser;
    DesktopShareSheet shareSheet { browser };
    DesktopFileChooser fileChooser;
    DesktopCameras cameras;
    DesktopCameraApp cameraApp;
    PlayerThreads playerThreads;
    Shell shell;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
};
