#include "store/settingsstore.h"

#include "store/store.h"

SettingsStore::SettingsStore(Store& store)
    : m_store(store)
{ }

void SettingsStore::insertSetting(const QString& keyName, const QString& keyValue)
{
    m_store.exec(
        QStringLiteral("INSERT INTO settings (keyName, keyValue) VALUES (@kName, @kValue)"),
        { { QStringLiteral("@kName"), keyName }, { QStringLiteral("@kValue"), keyValue } });
}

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
            if (r.rows.isEmpty())
                onValue(std::nullopt);
            else
                onValue(r.rows.first().value(QStringLiteral("keyValue")).toString());
        });
}

void SettingsStore::deleteAllSettings()
{
    m_store.exec(QStringLiteral("DELETE FROM settings where 1 = 1"), {});
}

void SettingsStore::deleteAccountKeys(QObject* context, std::function<void(bool)> ended)
{
    m_store.exec(QStringLiteral("DELETE FROM settings WHERE keyName IN ('uid', 'username', "
                                "'email', 'rectime', 'viewerpage')"),
        {}, context, [ended = std::move(ended)](const StoreResult& r) { ended(r.ok); });
}
