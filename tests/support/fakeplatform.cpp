/*
 * Gives the test doubles their folders on demand and records camera calls for later checks.
 */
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

bool FakeCameras::take(int index)
{
    // A refused index leaves the active camera and the record as they were.
    if (index < 0 || index >= m_count)
        return false;
    m_active = index;
    taken.append(index);
    return true;
}

void FakeCameras::configure(const CameraConfig& config)
{
    m_config = config;
    configured.append(config);
}

void FakeCameras::detach(QVideoSink* sink)
{
    ++detaches;
    // Detaching a sink that is no longer current is counted but leaves the newer one attached.
    if (attachedTo == sink)
        attachedTo = nullptr;
}
