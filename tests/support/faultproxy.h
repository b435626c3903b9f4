#pragma once

#include <QByteArray>
#include <QObject>
#include <QRegularExpression>
#include <QTcpServer>

class QTcpSocket;

// A loopback HTTP proxy in front of one upstream port on 127.0.0.1, run by the test's
// event loop. Each request goes through on a connection of its own; a request whose path
// matches the rule gets the rule's fault instead of the upstream's answer.
class FaultProxy : public QObject
{
    Q_OBJECT

public:
    enum class Fault {
        None,
        Refused, // the connection is dropped before any answer
        ResetInBody, // a 200 whose body breaks off with a reset
        Http500, // an HTML error page
        NotForm, // a 200 whose body is an HTML page, not name/value pairs
        Stall, // the request is read and never answered
        HugeBody, // a 200 of HugeBodyBytes, sent only as fast as the client reads
        HugeUnsized, // the same body with no length declared: it ends when the host closes
    };
    static constexpr qint64 HugeBodyBytes = 100LL * 1024 * 1024;

    explicit FaultProxy(quint16 upstreamPort, QObject* parent = nullptr);
    ~FaultProxy() override;

    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    [[nodiscard]] QString baseUrl() const;

    // Requests whose path (no query) matches `path` get `fault`; one rule at a time.
    void setRule(const QRegularExpression& path, Fault fault);
    // No rule, the counts back to zero, every connection dropped.
    void reset();

    // Requests that got the fault so far.
    [[nodiscard]] int faulted() const { return m_faulted; }
    // Faulted connections the client has not closed yet.
    [[nodiscard]] int openFaults() const { return m_openFaults; }
    // Body bytes of huge answers handed to clients so far.
    [[nodiscard]] qint64 hugeBytesSent() const { return m_hugeBytesSent; }

private:
    void accept(QTcpSocket* client);
    void onHead(QTcpSocket* client, QByteArray buffered, qsizetype headEnd);
    void forward(QTcpSocket* client, QByteArray head, const QByteArray& rest);
    void inject(QTcpSocket* client, qint64 bodyLeft, const QByteArray& path);
    void answer(QTcpSocket* client, const QByteArray& path);
    void streamHuge(QTcpSocket* client);

    QTcpServer m_server;
    quint16 m_upstreamPort;
    QRegularExpression m_rulePath;
    Fault m_fault = Fault::None;
    int m_faulted = 0;
    int m_openFaults = 0;
    qint64 m_hugeBytesSent = 0;
};
