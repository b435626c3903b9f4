/*
 * Holds the settings of a file dialog and turns its outcome into one signal: open() raises the
 * active flag, and accept() or reject() lowers it before emitting.
 */
#include "platform/filechooser.h"

#include "platform/logging.h"

void DesktopFileChooser::open(const QString& title, const QString& filterLabel,
    const QStringList& patterns, const QString& startFolder)
{
    m_title = title;
    m_nameFilter = filterLabel + QStringLiteral(" (") + patterns.join(u' ') + u')';
    m_folder = QUrl::fromLocalFile(startFolder);
    // Announces new settings even when the chooser is already active, where setActive() stays
    // silent.
    emit changed();
    setActive(true);
}

void DesktopFileChooser::accept(const QUrl& fileUrl)
{
    if (!m_active)
        return;
    // Lowered before the outcome goes out, so a handler may call open() again at once.
    setActive(false);
    if (!fileUrl.isLocalFile()) {
        qCWarning(lcChooser) << "not a local file:" << fileUrl.scheme();
        emit canceled();
        return;
    }
    emit selected(fileUrl.toLocalFile(), fileUrl);
}

void DesktopFileChooser::reject()
{
    if (!m_active)
        return;
    setActive(false);
    emit canceled();
}

void DesktopFileChooser::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit changed();
}
