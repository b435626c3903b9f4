/*
 * Answers a test's HTTP requests on a loopback port, driven by the test's event loop. Bytes
 * collect per socket until a whole request parses; the request is then recorded, handed to the
 * current script, and the script's reply is sent, held back or left unsent according to its mode.
 * A reply that names a file has its body filled from disk first, honouring a byte range. The
 * request accessors decode the raw target and body anew on each call. Held replies wait until they
 * are released, and a separate barrier path is answered without being recorded or reaching the
 * script.
 */
#include "support/loopbackserver.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QUrl>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

QString decodeFormPart(QByteArray part)
{
    // Must precede percent-decoding: "a%2Bb+c" becomes "a+b c", while the other order would turn
    // the encoded plus into a space too.
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

// Parses one request once all of it has arrived; false while more is due.
bool parseRequest(const QByteArray& data, LoopbackServer::Request& request)
{
    const auto headerEnd = data.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return false;
    // Splitting on LF leaves a CR at each line's end, which the trimmed() calls remove.
    const auto lines = data.left(headerEnd).split('\n');
    const auto requestLine = lines.first().trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    request.headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const auto colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(
                lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // Without a Content-Length the body counts as empty, so the request is complete at its blank
    // line. On false the request is already partly filled and must not be used.
    const auto length = request.headers.value("content-length", "0").toLongLong();
    if (data.size() < headerEnd + 4 + length)
        return false;
    request.body = data.mid(headerEnd + 4, length);
    return true;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

const QByteArray BarrierPath = "/.barrier";

} // namespace

QByteArray LoopbackServer::Request::path() const
{
    const auto q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QUrlQuery LoopbackServer::Request::query() const
{
    const auto q = target.indexOf('?');
    return QUrlQuery(q < 0 ? QString() : QString::fromUtf8(target.mid(q + 1)));
}

QList<std::pair<QString, QString>> LoopbackServer::Request::form() const
{
    QList<std::pair<QString, QString>> pairs;
    // Keeps order and duplicates. "a=1&&b=x=y" gives (a, 1) and (b, x=y): the empty item is
    // skipped and the first '=' splits.
    for (const auto& item : body.split('&')) {
        if (item.isEmpty())
            continue;
        const auto eq = item.indexOf('=');
        pairs.append({ decodeFormPart(item.left(eq)),
            decodeFormPart(eq < 0 ? QByteArray() : item.mid(eq + 1)) });
    }
    return pairs;
}

// The first pair of that name wins; an absent name and an empty value both give an empty string.
QString LoopbackServer::Request::formValue(const QString& name) const
{
    for (const auto& [key, value] : form()) {
        if (key == name)
            return value;
    }
    return {};
}

// Gives an empty list, not the parts read so far, when the body is cut off or malformed.
QList<LoopbackServer::Request::Part> LoopbackServer::Request::parts() const
{
    const auto type = headers.value("content-type");
    const auto at = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data") || at < 0)
        return {};
    auto boundary = type.mid(at + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
    const QByteArray delimiter = "--" + boundary;

    QList<Part> parts;
    qsizetype from = body.indexOf(delimiter);
    while (from >= 0) {
        from += delimiter.size();
        if (body.mid(from, 2) == "--")
            break;
        from += 2; // CRLF after the delimiter
        // The CRLF before a delimiter belongs to the delimiter, so it is searched for along with
        // it and stays out of the part's body.
        const auto next = body.indexOf("\r\n" + delimiter, from);
        const auto headEnd = body.indexOf("\r\n\r\n", from);
        if (next < 0 || headEnd < 0 || headEnd > next)
            return {};
        Part part;
        for (const auto& line : body.mid(from, headEnd - from).split('\n')) {
            const auto colon = line.indexOf(':');
            const auto name = line.left(colon).trimmed().toLower();
            const auto value = line.mid(colon + 1).trimmed();
            if (name == "content-type")
                part.contentType = value;
            if (name != "content-disposition")
                continue;
            for (auto param : value.split(';')) {
                param = param.trimmed();
                const auto eq = param.indexOf('=');
                auto paramValue = param.mid(eq + 1);
                if (paramValue.startsWith('"') && paramValue.endsWith('"'))
                    paramValue = paramValue.mid(1, paramValue.size() - 2);
                if (param.left(eq) == "name")
                    part.name = paramValue;
                else if (param.left(eq) == "filename")
                    part.fileName = paramValue;
            }
        }
        // With the blank line found at 60 and the next delimiter's CRLF at 75, the body is the 11
        // bytes from 64 to 74.
        part.body = body.mid(headEnd + 4, next - headEnd - 4);
        parts.append(part);
        // Steps over the CRLF only, so the loop finds the delimiter itself at this position, as on
        // the first pass.
        from = next + 2;
    }
    return parts;
}

QByteArray LoopbackServer::Request::partBody(const QByteArray& name) const
{
    for (const auto& part : parts()) {
        if (part.name == name)
            return part.body;
    }
    return {};
}

LoopbackServer::LoopbackServer(QObject* parent)
    : QObject(parent)
{
    // Gives m_script something to call for requests that come before the test sets its own reply.
    setReply({});
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the queue is drained.
        while (auto* socket = m_server.nextPendingConnection())
            serve(socket);
    });
    m_server.listen(QHostAddress::LocalHost, 0);
}

QString LoopbackServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void LoopbackServer::setReply(Reply reply)
{
    m_script = [reply](const Request&) { return reply; };
}

void LoopbackServer::setScript(Script script)
{
    m_script = std::move(script);
}

quint16 LoopbackServer::closedPort()
{
    // Bound for the whole run and never listening: a connection there is refused, and no
    // other server can take the port meanwhile, as one let go may be handed out again at once
    // to a test running beside this one.
    static const quint16 port = [] {
        // The descriptor is deliberately left open, as closing it would free the port. Port 0 in
        // the zeroed address lets the kernel choose, and getsockname reads the choice back.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            qFatal("LoopbackServer: no loopback port to hold closed");
        return quint16(ntohs(address.sin_port));
    }();
    return port;
}

void LoopbackServer::serve(QTcpSocket* socket)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        auto buffer = socket->property("buffer").toByteArray() + socket->readAll();
        // Counts head and body together, before parsing, so a request cut here is never recorded.
        // With a limit of 1000, exactly 1000 bytes pass and 1001 abort; 0 turns the limit off.
        if (m_cutAfter > 0 && buffer.size() > m_cutAfter) {
            socket->abort();
            return;
        }
        socket->setProperty("buffer", buffer);
        Request request;
        if (!parseRequest(buffer, request))
            return;
        socket->setProperty("buffer", QByteArray());
        if (request.path() == BarrierPath) {
            answer(socket, {});
            return;
        }
        m_requests.append(request);
        Reply reply = m_script(request);
        if (!reply.file.isEmpty())
            reply = fileReply(request, reply);
        // Listeners see the request recorded but not yet answered. A reply to be held joins m_held
        // only afterwards, so releaseHeld() called directly from a slot here misses it.
        emit requestReceived();
        if (reply.mode == Reply::Mode::Stall)
            return;
        if (reply.mode == Reply::Mode::Hold) {
            m_held.append({ socket, reply });
            return;
        }
        answer(socket, reply);
    });
}

void LoopbackServer::releaseHeld()
{
    // The list is emptied before any answer goes out, so the loop walks a copy that replies held
    // meanwhile cannot change.
    for (const auto& [socket, reply] : std::exchange(m_held, {})) {
        if (socket)
            answer(socket, reply);
    }
}

void LoopbackServer::answer(QTcpSocket* socket, const Reply& reply)
{
    // Extra headers are pasted in as they are, so each must end with its own CRLF.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
        + reasonPhrase(reply.status) + "\r\nContent-Type: " + reply.contentType + "\r\n"
        + reply.headers + "Connection: close\r\nContent-Length: ";
    if (reply.mode == Reply::Mode::ResetInBody) {
        // Declares more than is sent, even for an empty body: 20 bytes are announced as 50. The
        // flush hands them to the system before abort() discards what is still unwritten.
        head += QByteArray::number(reply.body.size() * 2 + 10) + "\r\n\r\n";
        socket->write(head + reply.body);
        socket->flush();
        socket->abort();
        return;
    }
    head += QByteArray::number(reply.body.size()) + "\r\n\r\n";
    socket->write(head + reply.body);
    socket->disconnectFromHost();
}

LoopbackServer::Reply LoopbackServer::fileReply(const Request& request, const Reply& reply)
{
    QFile file(reply.file);
    if (!file.open(QIODevice::ReadOnly))
        return { 404, "no such file", "text/plain" };
    const QByteArray all = file.readAll();
    Reply served = reply;
    served.file.clear();
    served.headers += "Accept-Ranges: bytes\r\n";
    static const QRegularExpression range(QStringLiteral(R"(^bytes=(\d*)-(\d*)$)"));
    const auto match = range.match(QString::fromLatin1(request.headers.value("range")));
    // No range, several ranges or another unit: the whole file goes out with the reply's own
    // status.
    if (!match.hasMatch()) {
        served.body = all;
        return served;
    }
    const qint64 size = all.size();
    qint64 first = match.captured(1).isEmpty() ? -1 : match.captured(1).toLongLong();
    qint64 last = match.captured(2).isEmpty() ? size - 1 : match.captured(2).toLongLong();
    // Here `last` still holds N: for 1000 bytes, "bytes=-200" gives 800 to 999, and an N above the
    // size starts at 0.
    if (first < 0) { // "-N": the last N bytes
        first = qMax<qint64>(0, size - last);
        last = size - 1;
    }
    last = qMin(last, size - 1);
    // An end past the file was clamped above, so "bytes=900-5000" of 1000 bytes still gives 100. A
    // start at or past the end, as in "bytes=1000-", gets 416 with the size.
    if (first >= size || first > last) {
        served.status = 416;
        served.body.clear();
        served.headers += "Content-Range: bytes */" + QByteArray::number(size) + "\r\n";
        return served;
    }
    served.status = 206;
    served.body = all.mid(first, last - first + 1);
    served.headers += "Content-Range: bytes " + QByteArray::number(first) + '-'
        + QByteArray::number(last) + '/' + QByteArray::number(size) + "\r\n";
    return served;
}

bool LoopbackServer::barrier()
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(baseUrl() + QString::fromLatin1(BarrierPath)));
    request.setTransferTimeout(30000);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // wait() runs the event loop, in which this same server answers; a blocking wait on this
    // thread would keep it from doing so.
    return finished.wait(30000) && reply->error() == QNetworkReply::NoError;
}
