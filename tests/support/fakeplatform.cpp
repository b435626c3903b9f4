#include "support/fakeplatform.h"

#include <QDir>

TempFolders::TempFolders() = default;

QString TempFolders::privateStorage()
{
    return ensureFolder(QDir(m_dir.path()).filePath(QStringLiteral("private")));
}

QString TempFolders::documents()
{
    return ensureFolder(QDir(m_dir.path()).filePath(QStringLiteral("Documents")));
}
