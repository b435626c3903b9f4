/*
 * Drains a network reply into a capped buffer as data arrives, and sums up the finished reply as a
 * failure text or a body. The signal handlers and the two queries share the buffer and the
 * too-large flag, and each query first takes what is still unread. Ask for the failure before
 * using the body, because a refused reply has an empty one.
 */
#include "service/replyguard.h"

#include <QNetworkReply>
#include <QNetworkRequest>

ReplyGuard* ReplyGuard::watch(QNetworkReply* reply, qint64 maxBytes)
{
    return new ReplyGuard(reply, maxBytes);
}

ReplyGuard::ReplyGuard(QNetworkReply* reply, qint64 maxBytes)
    : QObject(reply)
    , m_reply(reply)
    , m_maxBytes(maxBytes)
{
    // One byte past the cap is all it takes to know the body is too large; past that,
    // the network thread stops reading until the body is taken.
    reply->setReadBufferSize(maxBytes + 1);
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyGuard::onHeaders);
    connect(reply, &QNetworkReply::readyRead, this, &ReplyGuard::take);
}

void ReplyGuard::onHeaders()
{
    const auto declared = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (declared.isValid() && declared.toLongLong() > m_maxBytes)
        refuse();
}

void ReplyGuard::take()
{
    if (m_tooLarge)
        return;
    // Leaves room for one byte over the cap: with a cap of 10 and 8 bytes held it reads up to 3,
    // and 11 held bytes trip the check below.
    m_body += m_reply->read(m_maxBytes + 1 - m_body.size());
    if (m_body.size() > m_maxBytes)
        refuse();
}

void ReplyGuard::refuse()
{
    // Set before abort(), which makes the reply emit finished(): a handler that then asks for the
    // failure must find the flag in place.
    m_tooLarge = true;
    m_body.clear();
    m_reply->abort();
}

QString ReplyGuard::failure()
{
    take();
    // Comes before the reply's own error, since abort() leaves a "canceled" error there that would
    // hide the real reason.
    if (m_tooLarge)
        return QStringLiteral("the answer is larger than %1 bytes").arg(m_maxBytes);
    if (m_reply->error() != QNetworkReply::NoError)
        return m_reply->errorString();
    // A reply without a status gives 0 here and so counts as failed.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        return QStringLiteral("HTTP status %1").arg(status);
    return {};
}

const QByteArray& ReplyGuard::body()
{
    take();
    return m_body;
}
