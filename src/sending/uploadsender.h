#pragma once

#include "sending/upload.h"

#include <QObject>

// The half of an Upload that lives on its thread: a network access manager of its own
// and the multipart body, read straight from the file there.
class UploadSender : public QObject
{
    Q_OBJECT

public:
    UploadSender(UploadForm form, std::unique_ptr<QFile> file, qint64 maxReplyBytes);

    // On the sender's thread, once.
    void start();

signals:
    void progress(qint64 bytesSent, qint64 bytesTotal);
    void finished(const QString& failure, const QByteArray& reply);

private:
    UploadForm m_form;
    QFile* m_file;
    qint64 m_maxReplyBytes;
    int m_shownPercent = -1;
};
