#include "sending/uploadsender.h"

#include "sending/sendflow.h"
#include "service/replyguard.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

QHttpPart textPart(const QByteArray& name, const QString& value)
{
    QHttpPart part;
    part.setHeader(
        QNetworkRequest::ContentDispositionHeader, QByteArray("form-data; name=\"") + name + '"');
    part.setBody(value.toUtf8());
    return part;
}

} // namespace

UploadSender::UploadSender(UploadForm form, std::unique_ptr<QFile> file, qint64 maxReplyBytes)
    : m_form(std::move(form))
    , m_file(file.release())
    , m_maxReplyBytes(maxReplyBytes)
{
    m_file->setParent(this);
}

void UploadSender::start()
{
    auto* network = new QNetworkAccessManager(this);
    auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& [name, value] : std::as_const(m_form.fields))
        multiPart->append(textPart(name, value));
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, m_form.fileType);
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
        QByteArray("form-data; name=\"") + m_form.fileField + "\"; filename=" + m_form.fileName);
    filePart.setBodyDevice(m_file);
    multiPart->append(filePart);

    QNetworkReply* reply = network->post(m_form.request, multiPart);
    multiPart->setParent(reply);
    // Read until the reply is gone: the file goes with the body that reads it.
    m_file->setParent(multiPart);

    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        // Qt ends every upload with a report of 0 of 0.
        if (total <= 0)
            return;
        const int percent = SendFlow::percentage(sent, total);
        if (percent == m_shownPercent)
            return;
        m_shownPercent = percent;
        emit progress(sent, total);
    });
    // A reply far larger than the host's short text is not its answer, and is not kept.
    auto* guard = ReplyGuard::watch(reply, m_maxReplyBytes);
    connect(reply, &QNetworkReply::finished, this, [this, guard] {
        const auto why = guard->failure();
        emit finished(why, why.isEmpty() ? guard->body() : QByteArray());
    });
}
