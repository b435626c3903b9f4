/*
 * Runs one statement over a short-lived named connection and copies the result out as text. The
 * other two functions build on sqlRows(), sqlExec() keeping only whether it succeeded.
 */
#include "support/sqlfile.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
const auto Connection = QStringLiteral("pelumo-test-peek");
}

std::optional<QList<QStringList>> sqlRows(const QString& file, const QString& sql)
{
    std::optional<QList<QStringList>> rows;
    {
        // The enclosing block destroys `query` and `db` before removeDatabase(), which must not
        // run while either still uses the connection.
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Connection);
        db.setDatabaseName(file);
        QSqlQuery query(db);
        if (db.open() && query.exec(sql)) {
            // Set on success even if no row follows, so an empty list differs from a failure.
            rows.emplace();
            while (query.next()) {
                QStringList row;
                for (int i = 0; i < query.record().count(); ++i)
                    row.append(query.value(i).toString());
                rows->append(row);
            }
        }
    }
    QSqlDatabase::removeDatabase(Connection);
    return rows;
}

bool sqlExec(const QString& file, const QString& sql)
{
    return sqlRows(file, sql).has_value();
}

QList<std::pair<QString, QString>> settingsIn(const QString& file)
{
    const auto rows
        = sqlRows(file, QStringLiteral("SELECT keyName, keyValue FROM settings ORDER BY id"));
    if (!rows)
        return { { QStringLiteral("<error>"), {} } };
    QList<std::pair<QString, QString>> settings;
    for (const auto& row : *rows)
        settings.append({ row.value(0), row.value(1) });
    return settings;
}
