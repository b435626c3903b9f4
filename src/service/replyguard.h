#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkReply;

// Takes a reply's body off it as it arrives and aborts the reply as soon as the body,
// declared or received, outgrows its cap. Qt is told to hold no more than the cap
// either, so the bound holds however fast the host sends. It lives as long as its reply.
class ReplyGuard : public QObject
{
    Q_OBJECT

public:
    // Watches `reply` from now on; call it right after the request is made.
    static ReplyGuard* watch(QNetworkReply* reply, qint64 maxBytes);

    // Why the finished reply failed: a transfer error, a status outside 2xx or a body
    // over the cap. Empty when it succeeded.
    [[nodiscard]] QString failure();
    // The body received so far, never more than the cap.
    [[nodiscard]] const QByteArray& body();

private:
    ReplyGuard(QNetworkReply* reply, qint64 maxBytes);
    void onHeaders();
    void take();
    void refuse();

    QNetworkReply* m_reply;
    qint64 m_maxBytes;
    QByteArray m_body;
    bool m_tooLarge = false;
};
