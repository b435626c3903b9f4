/*
 * Relays HTTP between local clients and a service on another local port, and answers chosen
 * requests with a fault instead. Each client is buffered until its head is complete; onHead then
 * forwards it over an upstream socket of its own or, if the rule matches its path, counts it and
 * either aborts it or drains its body and answers. Everything runs on socket signals, so an event
 * loop must be turning. Clients are children of the proxy, which is how reset finds them.
 */
#include "support/faultproxy.h"

#include <QTcpSocket>

namespace {

constexpr qsizetype MaxHeadBytes = 64 * 1024;
constexpr qint64 HugeChunk = 64 * 1024;
// Only this much of the huge body waits in the socket at once: it is streamed.
constexpr qint64 HugeBacklog = 256 * 1024;

// `name` must be lower case, as only the line's side is lowered. The first match wins, and a
// missing header gives an empty value, which callers read as the number 0.
QByteArray header(const QByteArray& head, const QByteArray& name)
{
    for (const auto& line : head.split('\n')) {
        const auto colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// The head with its connection headers replaced: one request per upstream connection, so
// every request on the client's side is seen and matched on its own.
QByteArray closingHead(const QByteArray& head)
{
    // Trimming drops the '\r' left by the split, and blank lines are skipped, so the head ends
    // only where the closing line below puts its end.
    QByteArray out;
    for (const auto& line : head.split('\n')) {
        const auto trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        const auto name = trimmed.left(trimmed.indexOf(':')).toLower();
        if (name == "connection" || name == "keep-alive" || name == "proxy-connection")
            continue;
        out += trimmed + "\r\n";
    }
    return out + "Connection: close\r\n\r\n";
}

// `length` < 0: none declared.
QByteArray replyHead(const QByteArray& status, const QByteArray& type, qint64 length)
{
    // With no length declared, the client can tell the end of the body only by the connection
    // closing.
    const QByteArray declared
        = length < 0 ? QByteArray() : "Content-Length: " + QByteArray::number(length) + "\r\n";
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\n" + declared
        + "Connection: close\r\n\r\n";
}

} // namespace

FaultProxy::FaultProxy(quint16 upstreamPort, QObject* parent)
    : QObject(parent)
    , m_upstreamPort(upstreamPort)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so all are taken.
        while (auto* client = m_server.nextPendingConnection())
            accept(client);
    });
    // Port 0 lets the system pick a free one, which baseUrl then reports.
    m_server.listen(QHostAddress::LocalHost, 0);
}

FaultProxy::~FaultProxy()
{
    // Clients are aborted while the members still exist, because their disconnect handlers change
    // m_openFaults.
    reset();
}

QString FaultProxy::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void FaultProxy::setRule(const QRegularExpression& path, Fault fault)
{
    m_rulePath = path;
    m_fault = fault;
}

void FaultProxy::reset()
{
    // Aborting emits disconnected at once, which lowers m_openFaults, so the counters are cleared
    // only afterwards. Upstream sockets are children of their clients and go with them.
    for (auto* client : findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly))
        client->abort();
    m_fault = Fault::None;
    m_faulted = 0;
    m_openFaults = 0;
    m_hugeBytesSent = 0;
}

void FaultProxy::accept(QTcpSocket* client)
{
    client->setParent(this);
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    auto buffered = std::make_shared<QByteArray>();
    // The handler needs its own connection to remove itself, and it exists only after connect
    // returns, hence the shared holder.
    auto reading = std::make_shared<QMetaObject::Connection>();
    *reading = connect(client, &QTcpSocket::readyRead, this, [this, client, buffered, reading] {
        *buffered += client->readAll();
        const auto headEnd = buffered->indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (buffered->size() > MaxHeadBytes)
                client->abort();
            return;
        }
        // Later steps attach their own readyRead handlers; this one would otherwise take bytes
        // meant for them.
        disconnect(*reading);
        onHead(client, *buffered, headEnd + 4);
    });
}

void FaultProxy::onHead(QTcpSocket* client, QByteArray buffered, qsizetype headEnd)
{
    const QByteArray head = buffered.left(headEnd);
    const QByteArray rest = buffered.mid(headEnd);
    // "POST /a?x=1 HTTP/1.1" gives the target "/a?x=1" and the path "/a". The rule sees only the
    // path, and its pattern may match anywhere in it unless it is anchored.
    const auto requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QByteArray target = requestLine.value(1);
    const auto query = target.indexOf('?');
    const QByteArray path = query < 0 ? target : target.left(query);
    if (m_fault == Fault::None || !m_rulePath.match(QString::fromUtf8(path)).hasMatch()) {
        forward(client, head, rest);
        return;
    }
    ++m_faulted;
    ++m_openFaults;
    // Connected before the abort below, which emits disconnected immediately; the count would
    // otherwise stay raised.
    connect(client, &QTcpSocket::disconnected, this, [this] { --m_openFaults; });
    if (m_fault == Fault::Refused) {
        client->abort();
        return;
    }
    // Part of the body may have come with the head: of 1000 declared bytes with 200 already here,
    // 800 are left to drain.
    inject(client, header(head, "content-length").toLongLong() - rest.size(), path);
}

void FaultProxy::forward(QTcpSocket* client, QByteArray head, const QByteArray& rest)
{
    // As a child of the client, the upstream socket cannot outlive it.
    auto* upstream = new QTcpSocket(client);
    connect(upstream, &QTcpSocket::connected, client,
        [upstream, out = closingHead(head) + rest] { upstream->write(out); });
    connect(client, &QTcpSocket::readyRead, upstream,
        [client, upstream] { upstream->write(client->readAll()); });
    connect(upstream, &QTcpSocket::readyRead, client,
        [client, upstream] { client->write(upstream->readAll()); });
    // Bytes still unread are passed on first; disconnectFromHost then closes only after they have
    // been written.
    connect(upstream, &QTcpSocket::disconnected, client, [client, upstream] {
        client->write(upstream->readAll());
        client->disconnectFromHost();
    });
    // A service that closes normally is also reported as an error, so errors while still connected
    // are left to the disconnected handler. A failed connect aborts the client.
    connect(upstream, &QTcpSocket::errorOccurred, client, [client, upstream] {
        if (upstream->state() != QAbstractSocket::ConnectedState)
            client->abort();
    });
    connect(client, &QTcpSocket::disconnected, upstream, [upstream] { upstream->abort(); });
    upstream->connectToHost(QHostAddress::LocalHost, m_upstreamPort);
}

void FaultProxy::inject(QTcpSocket* client, qint64 bodyLeft, const QByteArray& path)
{
    // The request is read to its end first, so the client sees the answer, not a refusal
    // to take its body.
    if (bodyLeft <= 0) {
        answer(client, path);
        return;
    }
    // The count is shared between calls of the handler: with 1000 bytes left, arrivals of 600 and
    // 400 bring it to 0, and the answer follows.
    auto left = std::make_shared<qint64>(bodyLeft);
    auto draining = std::make_shared<QMetaObject::Connection>();
    *draining = connect(client, &QTcpSocket::readyRead, this, [this, client, path, left, draining] {
        *left -= client->readAll().size();
        if (*left > 0)
            return;
        disconnect(*draining);
        answer(client, path);
    });
}

void FaultProxy::answer(QTcpSocket* client, const QByteArray& path)
{
    static const QByteArray page = "<!DOCTYPE html><html><head><title>Error</title></head>"
                                   "<body><h1>Something went wrong</h1><p>Please try again "
                                   "later.</p></body></html>\n";
    // The fault is read here, once the body is drained, and not when the path matched.
    switch (m_fault) {
    case Fault::Http500:
        client->write(replyHead("500 Internal Server Error", "text/html", page.size()) + page);
        client->disconnectFromHost();
        return;
    case Fault::NotForm:
        client->write(replyHead("200 OK", "text/html", page.size()) + page);
        client->disconnectFromHost();
        return;
    case Fault::ResetInBody: {
        // Half of what the head promises, and then a reset.
        const QByteArray body = "resultMsg=REQUEST_VALID&path=" + path.toPercentEncoding()
            + "&pad=" + QByteArray(4096, 'a');
        // The head declares twice the body's size, so the client is still waiting for the second
        // half when the reset comes.
        client->write(replyHead("200 OK", "application/octet-stream", 2 * body.size()) + body);
        // abort() discards unsent bytes, so it waits until the half body has left the buffer.
        connect(client, &QTcpSocket::bytesWritten, client, [client] {
            if (client->bytesToWrite() == 0)
                client->abort();
        });
        return;
    }
    case Fault::HugeBody:
    case Fault::HugeUnsized:
        // The progress is kept on the socket, since several clients may be receiving huge bodies
        // at once.
        client->setProperty("hugeSent", qint64(0));
        // A small send buffer, so what was sent is close to what the client has taken.
        client->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, int(HugeChunk));
        client->write(replyHead(
            "200 OK", "application/octet-stream", m_fault == Fault::HugeBody ? HugeBodyBytes : -1));
        connect(client, &QTcpSocket::bytesWritten, this, [this, client] { streamHuge(client); });
        streamHuge(client);
        return;
    // Nothing is written and the socket stays open, so the client waits until it gives up or reset
    // aborts it.
    case Fault::Stall:
    case Fault::Refused:
    case Fault::None:
        return;
    }
}

// Runs once at the start and again after each write, topping up the backlog. The limit is checked
// before a chunk is added, so with 255 KiB waiting, one more chunk takes it to 319 KiB.
void FaultProxy::streamHuge(QTcpSocket* client)
{
    static const QByteArray chunk(HugeChunk, 'a');
    qint64 sent = client->property("hugeSent").toLongLong();
    while (sent < HugeBodyBytes && client->bytesToWrite() < HugeBacklog
        && client->state() == QAbstractSocket::ConnectedState) {
        // The last chunk is cut short, so the body is exactly HugeBodyBytes long.
        const qint64 size = std::min(HugeChunk, HugeBodyBytes - sent);
        client->write(chunk.left(size));
        sent += size;
        m_hugeBytesSent += size;
    }
    client->setProperty("hugeSent", sent);
    if (sent >= HugeBodyBytes)
        client->disconnectFromHost();
}
