/*
 * Looks up and adds rows of the myvideos table through the Store. A lookup turns the result rows
 * into records before passing them on. An insert is queued without a callback, and a lookup issued
 * after it sees the new row.
 */
#include "store/videorecords.h"

#include "store/store.h"

VideoRecords::VideoRecords(Store& store)
    : m_store(store)
{ }

void VideoRecords::findByFilename(const QString& filename, QObject* context, OnRecords onRecords)
{
    m_store.exec(QStringLiteral("SELECT id, videoid, filename, uploaded FROM myvideos WHERE "
                                "filename = @filename ORDER BY id"),
        { { QStringLiteral("@filename"), filename } }, context,
        [onRecords = std::move(onRecords)](const StoreResult& r) {
            if (!r.ok)
                return;
            // Without a match the list stays empty and is still delivered, which sets "no record"
            // apart from a failed read.
            QList<VideoRecord> records;
            for (const auto& row : r.rows) {
                records.append({ row.value(QStringLiteral("id")).toLongLong(),
                    row.value(QStringLiteral("videoid")).toString(),
                    row.value(QStringLiteral("filename")).toString(),
                    row.value(QStringLiteral("uploaded")).toString() });
            }
            onRecords(records);
        });
}

// Does not look for an existing row: adding one filename twice gives two records, and
// findByFilename() returns both. A caller that wants one record per clip has to look first.
void VideoRecords::insertVideoRecord(
    const QString& videoid, const QString& filename, const QString& uploaded)
{
    m_store.exec(QStringLiteral("INSERT INTO myvideos (videoid, filename, uploaded) VALUES "
                                "(@videoid,@filename,@uploaded)"),
        { { QStringLiteral("@videoid"), videoid }, { QStringLiteral("@filename"), filename },
            { QStringLiteral("@uploaded"), uploaded } });
}
