/*
 * Notes each request's URL before handing the request unchanged to the base class, so requests
 * that later fail count in madeTo() as well.
 */
#include "support/recordingnetwork.h"

#include <QNetworkRequest>

qsizetype RecordingNetwork::madeTo(const QString& prefix) const
{
    return std::count_if(m_made.cbegin(), m_made.cend(),
        [&](const QUrl& url) { return url.path().startsWith(prefix); });
}

QNetworkReply* RecordingNetwork::createRequest(
    Operation op, const QNetworkRequest& request, QIODevice* outgoingData)
{
    m_made.append(request.url());
    return QNetworkAccessManager::createRequest(op, request, outgoingData);
}
