/*
 * Keeps the record of uploaded clips by turning lookups and changes into statements for the Store.
 * Both writes pass no callback, so a failure shows only in the log, while a lookup hands its rows
 * back as VideoRecord values. Since the Store runs statements in order, a lookup issued after an
 * insert sees the new row.
 */
#include "store/videorecords.h"

#include "store/store.h"

VideoRecords::VideoRecords(Store& store)
    : m_store(store)
{ }

void VideoRecords::findByFilename(
    const QString& filename, const QString& uid, QObject* context, OnRecords onRecords)
{
    m_store.exec(QStringLiteral("SELECT id, videoid, filename, uploaded, uid FROM myvideos WHERE "
                                "filename = @filename AND uid = @uid ORDER BY id"),
        { { QStringLiteral("@filename"), filename }, { QStringLiteral("@uid"), uid } }, context,
        [onRecords = std::move(onRecords)](const StoreResult& r) {
            if (!r.ok)
                return;
            // No match still calls onRecords, with an empty list, which sets it apart from a
            // failed read.
            QList<VideoRecord> records;
            for (const auto& row : r.rows) {
                records.append({ row.value(QStringLiteral("id")).toLongLong(),
                    row.value(QStringLiteral("videoid")).toString(),
                    row.value(QStringLiteral("filename")).toString(),
                    row.value(QStringLiteral("uploaded")).toString(),
                    row.value(QStringLiteral("uid")).toString() });
            }
            onRecords(records);
        });
}

void VideoRecords::insertVideoRecord(
    const QString& videoid, const QString& filename, const QString& uploaded, const QString& uid)
{
    m_store.exec(QStringLiteral("INSERT INTO myvideos (videoid, filename, uploaded, uid) VALUES "
                                "(@videoid,@filename,@uploaded,@uid)"),
        { { QStringLiteral("@videoid"), videoid }, { QStringLiteral("@filename"), filename },
            { QStringLiteral("@uploaded"), uploaded }, { QStringLiteral("@uid"), uid } });
}

void VideoRecords::markDeleted(const QString& videoid)
{
    // The condition names no account, so the rows of every account with this video id are marked.
    m_store.exec(QStringLiteral("UPDATE myvideos SET uploaded = '0' WHERE videoid = @videoid"),
        { { QStringLiteral("@videoid"), videoid } });
}
