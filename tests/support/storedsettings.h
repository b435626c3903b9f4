#pragma once

#include "platform/folders.h"
#include "store/settingsstore.h"
#include "store/store.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QList>
#include <QString>
#include <utility>

// Writes settings rows into the app's store in `folders` before the app starts, as a
// user who had logged in earlier leaves them; returns once they are on disk, false
// after 30 s. Header-only: its users link the `app` library, which holds the store.
inline bool storeSettings(Folders& folders, const QList<std::pair<QString, QString>>& settings)
{
    Store store(folders.privateStorage());
    QObject context;
    bool done = false;
    store.openStore(&context, [](const StoreResult&) {});
    SettingsStore settingsStore(store);
    for (const auto& [key, value] : settings)
        settingsStore.insertSetting(key, value);
    // Statements run in order: once this one has run, the rows are written.
    store.exec(QStringLiteral("SELECT 1"), {}, &context, [&](const StoreResult&) { done = true; });
    const QDeadlineTimer deadline(30000);
    while (!done && !deadline.hasExpired())
        QEventLoop().processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done;
}
