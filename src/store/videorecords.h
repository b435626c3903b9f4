#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class Store;

// One uploaded clip, so that a clip is uploaded only once.
struct VideoRecord
{
    qint64 id = 0;
    QString videoid;
    QString filename;
    QString uploaded;
    QString uid; // the account that uploaded it
};

// The myvideos table.
class VideoRecords
{
public:
    using OnRecords = std::function<void(const QList<VideoRecord>&)>;

    explicit VideoRecords(Store& store);

    // The records of `filename` (a file URL) that account `uid` uploaded, oldest first: a
    // clip another account sent is not this one's to share. A failed read delivers
    // nothing.
    void findByFilename(
        const QString& filename, const QString& uid, QObject* context, OnRecords onRecords);
    void insertVideoRecord(const QString& videoid, const QString& filename, const QString& uploaded,
        const QString& uid);
    // The records of a video deleted in the cloud count as not uploaded: its link answers
    // nothing any more, so the next send uploads the clip again.
    void markDeleted(const QString& videoid);

private:
    Store& m_store;
};
