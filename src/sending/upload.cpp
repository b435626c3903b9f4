/*
 * Runs an UploadSender on its own std::thread and passes its reports on as signals.
 */
#include "sending/upload.h"

#include "sending/uploadsender.h"

#include <QFile>

Upload::Upload(UploadForm form, std::unique_ptr<QFile> file, qint64 maxReplyBytes, QObject* parent)
    : QObject(parent)
    // Signals emitted on the sender's thread reach receivers on theirs, queued.
    , m_sender(std::make_unique<UploadSender>(std::move(form), std::move(file), maxReplyBytes,
          UploadSender::Reports { [this](qint64 sent, qint64 total) { emit progress(sent, total); },
              [this](const QString& failure, const QByteArray& reply) {
                  emit finished(failure, reply);
              } }))
{ }

Upload::~Upload()
{
    if (!m_thread.joinable())
        return;
    // Cancelling first keeps the join from waiting for the whole transfer. The join is needed
    // because destroying a joinable std::thread ends the program.
    m_sender->cancel();
    m_thread.join();
}

void Upload::start()
{
    m_thread = std::thread([sender = m_sender.get()] { sender->run(); });
}
