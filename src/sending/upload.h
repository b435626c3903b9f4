#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <memory>
#include <thread>
#include <utility>

class QFile;
class UploadSender;

// What the upload host is sent: text fields in order, then the file under the name the
// host reads it from. The request gives the address and the transfer timeout.
struct UploadForm
{
    QNetworkRequest request;
    QList<std::pair<QByteArray, QString>> fields;
    QByteArray fileField;
    QByteArray fileName; // free of quotes and line breaks
    QByteArray fileType;
};

// One multipart upload on a thread of its own, so the file's bytes are read and sent
// without the event thread. Its signals arrive queued on the thread that made it.
// Destroying it stops the transfer and ends the thread.
class Upload : public QObject
{
    Q_OBJECT

public:
    // Sends `file`, open for reading, once started; a reply longer than `maxReplyBytes`
    // fails.
    Upload(UploadForm form, std::unique_ptr<QFile> file, qint64 maxReplyBytes,
        QObject* parent = nullptr);
    ~Upload() override;

    // Once, after connecting to the signals: the first reports may come at once.
    void start();

signals:
    // As the bytes sent change, at most once a frame besides the last; total > 0.
    void progress(qint64 bytesSent, qint64 bytesTotal);
    // `failure` is empty when the host took the file; `reply` is its answer.
    void finished(const QString& failure, const QByteArray& reply);

private:
    std::unique_ptr<UploadSender> m_sender;
    std::thread m_thread;
};
