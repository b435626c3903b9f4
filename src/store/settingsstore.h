#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class Store;

// The account as key/value rows of the settings table: appended, never updated; a
// read yields the oldest row of its key.
class SettingsStore
{
public:
    using OnValue = std::function<void(const std::optional<QString>&)>;
    using OnFailure = std::function<void(const QString& error)>;
    // Key/value rows in the order they are written.
    using Rows = QList<std::pair<QString, QString>>;

    explicit SettingsStore(Store& store);

    void insertSetting(const QString& keyName, const QString& keyValue);
    // `onValue` gets the oldest row's value, or nothing when the key has no row.
    // A failed read calls `onFailure` when given, and nothing else.
    void selectFirstValue(
        const QString& keyName, QObject* context, OnValue onValue, OnFailure onFailure = {});
    // Appends the rows as one transaction, so a crash part way leaves none of them.
    void appendAccount(const Rows& rows);
    // Deletes every setting and appends the rows, all as one transaction: a crash part
    // way leaves the old account whole.
    void replaceAccount(const Rows& rows);
    // `ended` runs once the delete has ended, with whether it succeeded.
    void deleteAccountKeys(QObject* context, std::function<void(bool removed)> ended);

private:
    Store& m_store;
};
