#pragma once

#include "service/addresses.h"
#include "service/formanswer.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <utility>

class QNetworkAccessManager;
class QNetworkRequest;
class QUrl;

// One POST of URL-encoded form variables to a service endpoint, and what to do with
// its answer. Handlers run on the event thread, and only while `context` lives.
struct ServiceRequest
{
    QString path; // "/chk2/"
    QList<std::pair<QString, QString>> form;
    QObject* context = nullptr;
    std::function<void(const FormAnswer&)> onComplete;
    std::function<void(qint64 loaded, qint64 total)> onProgress;
    // A request that could not be completed: no connection, an HTTP error status, a
    // timeout, an answer too large or one that is not made of name/value pairs.
    std::function<void()> onError;
    // An answer that arrived but is not made of name/value pairs; without it, onError.
    std::function<void()> onUndecodable = {};
};

// Sends service requests with one network access manager. Nothing waits for them.
class ServiceClient
{
public:
    // The largest answer read from a form endpoint; bigger ones are failures.
    static constexpr qint64 MaxAnswerBytes = 1 << 20;

    ServiceClient(QNetworkAccessManager& network, Addresses addresses);

    [[nodiscard]] const Addresses& addresses() const { return m_addresses; }
    [[nodiscard]] QNetworkAccessManager& network() const { return m_network; }

    // POST to ServiceBaseUrl + path + "?k=" + a fresh k. A request that cannot be
    // built is logged and not sent.
    void send(ServiceRequest request) const;

    // A request to `url` with the transfer timeout every request of the app has.
    [[nodiscard]] QNetworkRequest prepare(const QUrl& url) const;

private:
    QNetworkAccessManager& m_network;
    Addresses m_addresses;
};
