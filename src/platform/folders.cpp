/*
 * Finds the app's folders in the platform's standard locations and creates them on request, giving
 * an empty path on failure.
 */
#include "platform/folders.h"

#include "platform/logging.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

QString ensureFolder(const QString& path)
{
    // mkpath() makes missing parents too and succeeds when the folder already exists, so repeated
    // calls do no harm.
    if (path.isEmpty() || !QDir().mkpath(path)) {
        qCWarning(lcFolders) << "cannot create folder" << path;
        return {};
    }
    return path;
}

QString DesktopFolders::privateStorage()
{
    const auto path
        = ensureFolder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    // Private: the account lives here.
    if (!path.isEmpty())
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString DesktopFolders::documents()
{
    return ensureFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}
