#include "sending/upload.h"

#include "sending/uploadsender.h"

#include <QFile>

Upload::Upload(UploadForm form, std::unique_ptr<QFile> file, qint64 maxReplyBytes, QObject* parent)
    : QObject(parent)
{
    auto* sender = new UploadSender(std::move(form), std::move(file), maxReplyBytes);
    sender->moveToThread(&m_thread);
    // The sender, its reply and its network access manager end on the thread they run on.
    connect(&m_thread, &QThread::finished, sender, &QObject::deleteLater);
    connect(&m_thread, &QThread::started, sender, &UploadSender::start);
    connect(sender, &UploadSender::progress, this, &Upload::progress);
    connect(sender, &UploadSender::finished, this, &Upload::finished);
    m_thread.setObjectName(QStringLiteral("upload"));
    m_thread.start();
}

Upload::~Upload()
{
    // Whatever the sender still had to report is dropped with this object.
    m_thread.quit();
    m_thread.wait();
}
