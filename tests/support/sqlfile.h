#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// An SQLite file read or changed the way another program would, through a connection
// of its own opened for the one call.

// The rows of `sql`, each row's columns as text; nothing when the file or the
// statement fails.
[[nodiscard]] std::optional<QList<QStringList>> sqlRows(const QString& file, const QString& sql);

// Runs `sql`; false when it fails.
bool sqlExec(const QString& file, const QString& sql);

// The settings rows (key, value), oldest first; a single "<error>" row when unreadable.
[[nodiscard]] QList<std::pair<QString, QString>> settingsIn(const QString& file);
