/*
 * Reads and writes the settings table by queuing SQL on the Store. Inserts and account changes are
 * issued without waiting, and the store's queue order is what lets a later read see them. Inserts
 * leave existing rows alone, so a key can have several rows, and the lowest id decides what a read
 * returns.
 */
#include "store/settingsstore.h"

#include "store/store.h"

namespace {
Statement insertStatement(const QString& keyName, const QString& keyValue)
{
    // The names in the SQL and in the map must match exactly, as the store refuses a statement
    // whose parameters differ.
    return { QStringLiteral("INSERT INTO settings (keyName, keyValue) VALUES (@kName, @kValue)"),
        { { QStringLiteral("@kName"), keyName }, { QStringLiteral("@kValue"), keyValue } } };
}

QList<Statement> insertStatements(const SettingsStore::Rows& rows)
{
    QList<Statement> statements;
    for (const auto& [keyName, keyValue] : rows)
        statements.append(insertStatement(keyName, keyValue));
    return statements;
}
} // namespace

SettingsStore::SettingsStore(Store& store)
    : m_store(store)
{ }

void SettingsStore::insertSetting(const QString& keyName, const QString& keyValue)
{
    auto statement = insertStatement(keyName, keyValue);
    m_store.exec(statement.sql, statement.params);
}

// If a key was inserted first as "a" and then as "b", the read gives "a" until that row is
// deleted.
void SettingsStore::selectFirstValue(
    const QString& keyName, QObject* context, OnValue onValue, OnFailure onFailure)
{
    m_store.exec(QStringLiteral("SELECT id, keyName, keyValue FROM settings WHERE keyName = "
                                "@kName ORDER BY id LIMIT 1"),
        { { QStringLiteral("@kName"), keyName } }, context,
        [onValue = std::move(onValue), onFailure = std::move(onFailure)](const StoreResult& r) {
            if (!r.ok) {
                if (onFailure)
                    onFailure(r.error);
                return;
            }
            // A missing row gives nullopt and a row with empty text gives an empty string, so the
            // caller can tell them apart.
            if (r.rows.isEmpty())
                onValue(std::nullopt);
            else
                onValue(r.rows.first().value(QStringLiteral("keyValue")).toString());
        });
}

// Older rows of the same keys stay and keep winning reads, so a new value shows only for a key
// that had no row.
void SettingsStore::appendAccount(const Rows& rows)
{
    m_store.execBatch(insertStatements(rows));
}

void SettingsStore::replaceAccount(const Rows& rows)
{
    auto statements = insertStatements(rows);
    // Has to be the first statement: after the inserts it would wipe the rows just written. With
    // no rows given, the table ends up empty.
    statements.prepend({ QStringLiteral("DELETE FROM settings where 1 = 1"), {} });
    m_store.execBatch(std::move(statements));
}

void SettingsStore::deleteAccountKeys(QObject* context, std::function<void(bool)> ended)
{
    // `ended` is called without a check, so it must not be empty. It gets true even when no row
    // matched, since deleting nothing succeeds.
    m_store.exec(QStringLiteral("DELETE FROM settings WHERE keyName IN ('uid', 'username', "
                                "'email', 'rectime', 'viewerpage')"),
        {}, context, [ended = std::move(ended)](const StoreResult& r) { ended(r.ok); });
}
