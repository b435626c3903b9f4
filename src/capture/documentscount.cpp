/*
 * start() lists a folder in the background, and the watcher's finished signal hands the names to
 * show() on this object's own thread, where the controls are written.
 */
#include "capture/documentscount.h"

#include "controls/maincontrols.h"

#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Runs on the pool thread, so it uses only its argument and touches no control.
QStringList videoFilesIn(const QString& folder)
{
    // Name filters narrow the listing before any entry is stat'ed; their case is exact.
    QDir dir(folder, QString(), QDir::Name, QDir::Files | QDir::CaseSensitive);
    dir.setNameFilters(
        { QStringLiteral("*.mp4"), QStringLiteral("*.flv"), QStringLiteral("*.mov") });
    return dir.entryList();
}

} // namespace

DocumentsCount::DocumentsCount(MainControls& controls)
    : m_c(controls)
{
    connect(&m_listing, &QFutureWatcher<QStringList>::finished, this,
        [this] { show(m_listing.result()); });
}

void DocumentsCount::start(const QString& folder)
{
    // Replacing the future also drops the old one's pending signals, so an earlier listing cannot
    // overwrite a newer one.
    m_listing.setFuture(QtConcurrent::run(videoFilesIn, folder));
}

void DocumentsCount::show(const QStringList& names)
{
    m_c.debugBox1->setText(QString::number(names.size()) + QStringLiteral(" files found."));
    // The heading stays even when no file is found.
    QString lines = QStringLiteral("Files Founds:");
    for (const auto& name : names)
        lines += u'\n' + name;
    m_c.debugField1->setText(lines);
}
