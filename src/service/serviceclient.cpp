/*
 * Posts URL-encoded forms and routes each finished reply to at most one outcome handler. send()
 * builds the address, posts the form, puts a ReplyGuard on the reply and connects the finish
 * handler, which asks the guard for a failure first and decodes the body only after that. The
 * reply is deleted through deleteLater(), so the guard, its child, still exists while the finish
 * handler runs.
 */
#include "service/serviceclient.h"

#include "service/kvalue.h"
#include "service/logging.h"
#include "service/replyguard.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

ServiceClient::ServiceClient(QNetworkAccessManager& network, Addresses addresses)
    : m_network(network)
    , m_addresses(std::move(addresses))
{ }

QNetworkRequest ServiceClient::prepare(const QUrl& url) const
{
    QNetworkRequest request(url);
    request.setTransferTimeout(m_addresses.requestTimeoutMs);
    return request;
}

void ServiceClient::send(ServiceRequest request) const
{
    const QUrl url(m_addresses.serviceBaseUrl + request.path + QStringLiteral("?k=") + makeKValue(),
        QUrl::StrictMode);
    // QUrl accepts a bare path as a valid relative address, hence the separate scheme check. The
    // context is required because it is the receiver of the connections below. No handler runs for
    // a request refused here.
    if (!url.isValid() || url.scheme().isEmpty() || !request.context) {
        qCWarning(lcService) << "request not sent: cannot build" << request.path;
        return;
    }

    auto netRequest = prepare(url);
    netRequest.setHeader(
        QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = m_network.post(netRequest, encodeForm(request.form));
    const QString path = request.path;

    // Attached before control returns to the event loop, so the guard sees the reply's data from
    // the first byte.
    auto* guard = ReplyGuard::watch(reply, MaxAnswerBytes);
    if (request.onProgress) {
        QObject::connect(reply, &QNetworkReply::downloadProgress, request.context,
            [onProgress = request.onProgress](
                qint64 loaded, qint64 total) { onProgress(loaded, total); });
    }
    // The reply is always cleaned up, even when its context is gone.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    QObject::connect(reply, &QNetworkReply::finished, request.context,
        [guard, path, onComplete = std::move(request.onComplete),
            onError = std::move(request.onError),
            onUndecodable = std::move(request.onUndecodable)] {
            const auto fail = [&](const QString& why) {
                qCWarning(lcService).noquote() << path << "failed:" << why;
                if (onError)
                    onError();
            };
            if (const auto why = guard->failure(); !why.isEmpty()) {
                fail(why);
                return;
            }
            const auto answer = FormAnswer::decode(guard->body());
            // Without onUndecodable the same case goes on to fail() and so to onError. An empty
            // body is no such case: it decodes to an answer without variables and reaches
            // onComplete.
            if (!answer && onUndecodable) {
                qCWarning(lcService).noquote() << path << "answer is not name/value pairs";
                onUndecodable();
                return;
            }
            if (!answer) {
                fail(QStringLiteral("the answer is not made of name/value pairs"));
                return;
            }
            if (onComplete)
                onComplete(*answer);
        });
}
