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
};

// The myvideos table.
class VideoRecords
{
public:
    using OnRecords = std::function<void(const QList<VideoRecord>&)>;

    explicit VideoRecords(Store& store);

    // The records of `filename` (a file URL), oldest first. A failed read delivers nothing.
    void findByFilename(const QString& filename, QObject* context, OnRecords onRecords);
    void insertVideoRecord(
        const QString& videoid, const QString& filename, const QString& uploaded);

private:
    Store& m_store;
};
