#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrlQuery>
#include <functional>

// A real HTTP/1.1 server on 127.0.0.1 with an ephemeral port, run by the test's event
// loop. It records every request and answers as the test scripts it.
class LoopbackServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query as sent
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        [[nodiscard]] QByteArray path() const;
        [[nodiscard]] QUrlQuery query() const;
        // The body read as a URL-encoded form ("+" is a space).
        [[nodiscard]] QList<std::pair<QString, QString>> form() const;
        [[nodiscard]] QString formValue(const QString& name) const;

        // One part of a multipart/form-data body.
        struct Part
        {
            QByteArray name;
            QByteArray fileName; // empty for a plain field
            QByteArray contentType;
            QByteArray body;
        };
        // The parts of a multipart/form-data body, in order; none when it is not one.
        [[nodiscard]] QList<Part> parts() const;
        [[nodiscard]] QByteArray partBody(const QByteArray& name) const;
    };

    struct Reply
    {
        // Hold: the reply waits until releaseHeld().
        enum class Mode { Normal, Stall, ResetInBody, Hold };
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/x-www-form-urlencoded";
        Mode mode = Mode::Normal;
        // When set: the bytes of this file (404 when it is missing), honouring a Range
        // request with 206 and Content-Range.
        QString file = {};
        QByteArray headers = {}; // more header lines, each ending in CRLF
    };

    using Script = std::function<Reply(const Request&)>;

    explicit LoopbackServer(QObject* parent = nullptr);

    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    [[nodiscard]] QString baseUrl() const;

    // Every request gets this reply (default: 200 with an empty body).
    void setReply(Reply reply);
    void setScript(Script script);

    [[nodiscard]] const QList<Request>& requests() const { return m_requests; }

    // Drops the connection once a request has sent more than `bytes` (0: never), as a
    // host that goes away in the middle of an upload would.
    void setCutAfter(qint64 bytes) { m_cutAfter = bytes; }

    // Sends the replies held back so far.
    void releaseHeld();

    // A request of its own there and back, not recorded: whatever the event loop had
    // queued before has run by the time it returns, and requests that reached the
    // server before it are in requests(). False when it got no answer.
    bool barrier();

    // A port on 127.0.0.1 where nothing listens, the same for the whole run.
    [[nodiscard]] static quint16 closedPort();

signals:
    void requestReceived();

private:
    void serve(QTcpSocket* socket);
    static void answer(QTcpSocket* socket, const Reply& reply);
    static Reply fileReply(const Request& request, const Reply& reply);

    QTcpServer m_server;
    Script m_script;
    QList<Request> m_requests;
    QList<std::pair<QPointer<QTcpSocket>, Reply>> m_held;
    qint64 m_cutAfter = 0;
};
