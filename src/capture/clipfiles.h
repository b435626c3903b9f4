#pragma once

#include <QString>

// `text` with the first occurrence of `what` replaced by `with`; unchanged without one.
[[nodiscard]] QString replaceFirst(QString text, const QString& what, const QString& with);

// Moves `from` to `to`, replacing a file that is already there.
[[nodiscard]] bool moveReplacing(const QString& from, const QString& to);
