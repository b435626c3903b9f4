/*
 * Helpers that rename a clip, in its paths and on disk.
 */
#include "capture/clipfiles.h"

#include <QFile>

QString replaceFirst(QString text, const QString& what, const QString& with)
{
    // indexOf() finds an empty string at 0, which would put `with` in front.
    const auto at = what.isEmpty() ? -1 : text.indexOf(what);
    if (at >= 0)
        text.replace(at, what.size(), with);
    return text;
}

bool moveReplacing(const QString& from, const QString& to)
{
    // Without this test the remove below would delete the very file to be moved.
    if (from == to)
        return QFile::exists(from);
    if (!QFile::exists(from))
        return false;
    // QFile::rename() does not overwrite, so the target must go first.
    if (QFile::exists(to) && !QFile::remove(to))
        return false;
    return QFile::rename(from, to);
}
