#pragma once

#include <QImage>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QObject;

// Loads JPEG and PNG pictures over HTTP and decodes them. A load that takes longer than
// the timeout, grows past the size cap, answers with an HTTP error status or does not
// decode is a failure. Handlers run on the event thread, and only while `context` lives.
class ImageLoader
{
public:
    static constexpr qint64 DefaultMaxBytes = 8 << 20;

    struct Load
    {
        QUrl url;
        QObject* context = nullptr;
        std::function<void(const QImage&)> onComplete; // width and height: image.size()
        std::function<void(qint64 loaded, qint64 total)> onProgress;
        std::function<void()> onError;
    };

    ImageLoader(QNetworkAccessManager& network, int timeoutMs, qint64 maxBytes = DefaultMaxBytes);

    void load(Load load) const;

private:
    QNetworkAccessManager& m_network;
    int m_timeoutMs;
    qint64 m_maxBytes;
};
