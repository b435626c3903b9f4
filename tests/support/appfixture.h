#pragma once

#include "app/mainscreen.h"
#include "app/shell.h"
#include "service/serviceclient.h"
#include "store/settingsstore.h"
#include "store/store.h"
#include "store/videorecords.h"
#include "support/appwarnings.h"
#include "support/fakeplatform.h"
#include "support/loopbackserver.h"
#include "support/sqlfile.h"
#include "support/testcore.h"

#include <QTest>

using Rows = QList<std::pair<QString, QString>>;

// Made first, so the core can be built on them.
struct AppFixtureGround
{
    AppFixtureGround() { failOnAppWarnings(); }

    TempFolders folders;
    LoopbackServer server;
};

// The whole app core against a loopback service and a store in a temp folder.
struct AppFixture : AppFixtureGround, TestCore
{
    // `refused`: the service address is a port where nothing listens. `mediaPort`: the
    // media server's port on 127.0.0.1; LoopbackMedia for the server's. `uploadPort`: the
    // upload host's, SameAsMedia for the media server's.
    static constexpr int LoopbackMedia = 0;
    static constexpr int SameAsMedia = -1;
    explicit AppFixture(int timeoutMs = 5000, bool refused = false, int mediaPort = 81,
        int uploadPort = SameAsMedia)
        : TestCore(folders,
            { refused ? QStringLiteral("http://127.0.0.1:%1").arg(LoopbackServer::closedPort())
                      : server.baseUrl(),
                QStringLiteral("127.0.0.1"), portOf(mediaPort), server.baseUrl(), timeoutMs,
                QStringLiteral("http://127.0.0.1:%1")
                    .arg(portOf(uploadPort == SameAsMedia ? mediaPort : uploadPort)) })
    { }

    // The ground is made before the core, so its server's port is known here.
    [[nodiscard]] int portOf(int port) const
    {
        return port == LoopbackMedia ? server.port() : port;
    }

    // The whole core against the addresses given, e.g. a proxy in front of the real service.
    explicit AppFixture(Addresses addresses)
        : TestCore(folders, std::move(addresses))
    { }

    // Appends settings rows before start-up runs; the store's FIFO orders them first.
    void seed(const Rows& rows)
    {
        store.openStore(&shell, [](const StoreResult&) {});
        SettingsStore settings(store);
        for (const auto& [key, value] : rows)
            settings.insertSetting(key, value);
    }

    // The settings rows in the file, oldest first.
    Rows settingsOnDisk()
    {
        // Issue a read through the store first, so every earlier write has landed.
        bool flushed = false;
        store.exec(
            QStringLiteral("SELECT 1"), {}, &shell, [&](const StoreResult&) { flushed = true; });
        if (!QTest::qWaitFor([&] { return flushed; }, 5000))
            return { { QStringLiteral("<store did not answer>"), {} } };
        return settingsIn(store.filePath());
    }

    template <typename T> T* screen() const { return qobject_cast<T*>(shell.screen()); }

    // Starts with `account` stored; the MainScreen once it is up, else nullptr.
    MainScreen* startOnMain(const Rows& account, int timeoutMs = 5000)
    {
        seed(account);
        shell.start();
        const bool up = QTest::qWaitFor([&] { return screen<MainScreen>() != nullptr; }, timeoutMs);
        return up ? screen<MainScreen>() : nullptr;
    }

    // Waits until the account's user id, which loads after entry, is the sender's.
    bool senderLoaded(const Rows& account)
    {
        QString uid;
        for (const auto& [key, value] : account) {
            if (key == u"uid") {
                uid = value;
                break;
            }
        }
        return QTest::qWaitFor([&] { return shell.state()->thisSenderUID() == uid; });
    }
};
