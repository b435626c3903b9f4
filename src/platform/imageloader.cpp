/*
 * Fetches a picture over the network and passes it on decoded. load() starts the request and has a
 * ReplyGuard watch the reply with the byte cap; once the reply finishes, the guard's failure text
 * decides whether the body goes to decode(). A failed transfer and an undecodable body both end in
 * onError.
 */
#include "platform/imageloader.h"

#include "platform/logging.h"
#include "service/replyguard.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Decoded pictures are bounded too: a small file can claim a huge canvas.
constexpr int MaxPixels = 16 * 1024 * 1024;

QImage decode(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The size is checked before read() decodes the pixels, and multiplied in 64 bits so that huge
    // sides cannot wrap. 4096x4096 is exactly the limit and passes; 5000x4000 is refused.
    if (!size.isValid() || qint64(size.width()) * size.height() > MaxPixels)
        return {};
    return reader.read();
}

} // namespace

ImageLoader::ImageLoader(QNetworkAccessManager& network, int timeoutMs, qint64 maxBytes)
    : m_network(network)
    , m_timeoutMs(timeoutMs)
    , m_maxBytes(maxBytes)
{ }

void ImageLoader::load(Load load) const
{
    // A load refused here runs no handler, not even onError.
    if (!load.url.isValid() || !load.context) {
        qCWarning(lcImages) << "image load not started:" << load.url;
        return;
    }
    QNetworkRequest request(load.url);
    request.setTransferTimeout(m_timeoutMs);
    QNetworkReply* reply = m_network.get(request);

    // The reply is its own context here, so it is deleted even when load.context has gone and the
    // handler below no longer runs.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    auto* guard = ReplyGuard::watch(reply, m_maxBytes);
    if (load.onProgress) {
        QObject::connect(reply, &QNetworkReply::downloadProgress, load.context,
            [onProgress = load.onProgress](
                qint64 loaded, qint64 total) { onProgress(loaded, total); });
    }
    QObject::connect(reply, &QNetworkReply::finished, load.context,
        [reply, guard, onComplete = std::move(load.onComplete), onError = std::move(load.onError)] {
            const auto why = guard->failure();
            const QImage image = why.isEmpty() ? decode(guard->body()) : QImage();
            if (image.isNull()) {
                qCInfo(lcImages) << reply->url() << "not loaded:"
                                 << (why.isEmpty() ? QStringLiteral("not a picture") : why);
                if (onError)
                    onError();
                return;
            }
            if (onComplete)
                onComplete(image);
        });
}
