#include "sending/sendflow.h"

#include "controls/appstate.h"
#include "controls/grouphelpers.h"
#include "controls/handlers.h"
#include "controls/maincontrols.h"
#include "controls/mainhooks.h"
#include "controls/mainstate.h"
#include "controls/videoid.h"
#include "platform/folders.h"
#include "platform/sharesheet.h"
#include "service/int32.h"
#include "service/replyguard.h"
#include "service/serviceclient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <memory>

Q_LOGGING_CATEGORY(lcSending, "pelumo.sending")

namespace {

QHttpPart textPart(const QByteArray& name, const QString& value)
{
    QHttpPart part;
    part.setHeader(
        QNetworkRequest::ContentDispositionHeader, QByteArray("form-data; name=\"") + name + '"');
    part.setBody(value.toUtf8());
    return part;
}

// A file name as a quoted header value: quotes and line breaks could end the header.
QByteArray quotedFileName(const QString& name)
{
    QByteArray quoted = name.toUtf8();
    quoted.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + quoted + '"';
}

} // namespace

SendFlow::SendFlow(Deps deps, QObject* parent)
    : QObject(parent)
    , m_c(deps.controls)
    , m_s(deps.state)
    , m_app(deps.app)
    , m_service(deps.service)
    , m_folders(deps.folders)
    , m_shareSheet(deps.shareSheet)
    , m_hooks(deps.hooks)
    , m_records(deps.store)
{
    deps.handlers.add(QStringLiteral("onShareClick"), [this] { onShareClick(); });
}

SendFlow::~SendFlow() = default;

int SendFlow::percentage(qint64 bytesSent, qint64 bytesTotal)
{
    const qint64 sent = std::clamp<qint64>(bytesSent, 0, bytesTotal);
    return static_cast<int>((100 * sent + bytesTotal - 1) / bytesTotal);
}

void SendFlow::onShareClick()
{
    const QString fileUrl = m_s._videoIDNewest;
    const QString path = m_s._videoIDNewestPath;
    // The clip is on its way already: a second upload would store it twice.
    if (m_uploading.contains(fileUrl)) {
        qCInfo(lcSending) << "already uploading" << fileUrl;
        return;
    }

    hideProgress();
    MainHooks::call(m_hooks.removeDeleteConfirmBox);
    for (auto* control : { m_c.statusmsg_connectingtocloud, m_c.statusmsg_savingtocloud,
             m_c.statusBg_main, m_c.btnStop })
        control->hide();
    if (auto* banner = m_c.advertHolder())
        banner->unwire();
    m_c.initPickerSwitch00->unwire();
    m_c.btn_ok_offline2->unwire();
    m_app.setSharePressed(1);
    m_s.shareMenuOn = 1;

    m_records.findByFilename(fileUrl, this, [this, fileUrl, path](const QList<VideoRecord>& rows) {
        onThisVideoCheck(rows, fileUrl, path);
    });
}

void SendFlow::onThisVideoCheck(
    const QList<VideoRecord>& rows, const QString& fileUrl, const QString& path)
{
    if (!rows.isEmpty() && rows.first().uploaded == u"1") {
        const QString shareText = m_s.viewerpage + QStringLiteral("?v=")
            + QString::fromUtf8(QUrl::toPercentEncoding(rows.first().videoid));
        m_shareSheet.share(m_s.shareSubject, shareText, m_s.shareTitle);
        return;
    }
    // Two presses looked the clip up before either upload began.
    if (m_uploading.contains(fileUrl))
        return;
    startUpload(fileUrl, path);
}

void SendFlow::startUpload(const QString& fileUrl, const QString& path)
{
    showBusy(m_c);
    m_s.thisVideoID = makeVideoId();
    const QString videoid = m_s.thisVideoID;
    const QString uid = toInt32Text(m_app.thisSenderUID());
    const QString notice = QString::number(m_s.sendNotice);
    const QString sender = m_app.thisSenderName();
    m_c.debugField1->setText(fileUrl);
    m_c.debugBox1->setText(
        QStringLiteral("vid=%1 uid=%2 sendNotice=%3 sndr=%4").arg(videoid, uid, notice, sender));

    // Nothing to send is the user's doing, not a fault.
    const auto fail = [this](const QString& why) {
        qCInfo(lcSending).noquote() << "upload not started:" << why;
        hideProgress();
        m_c.debugBox1->setText(QStringLiteral("form post error"));
    };
    if (path.isEmpty()) {
        fail(QStringLiteral("no current clip"));
        return;
    }
    const QString nativePath = QDir(m_folders.documents()).absoluteFilePath(path);
    const QUrl url(m_service.addresses().uploadBaseUrl()
            + QStringLiteral("/videobank/videogreetings/uservideos/uploader.php"),
        QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        qCWarning(lcSending) << "no usable upload address";
        fail(QStringLiteral("no upload address"));
        return;
    }

    auto multiPart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    auto* file = new QFile(nativePath, multiPart.get());
    if (!QFileInfo(nativePath).isFile() || !file->open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read ") + nativePath);
        return;
    }
    multiPart->append(textPart("vid", videoid));
    multiPart->append(textPart("uid", uid));
    multiPart->append(textPart("sendNotice", notice));
    multiPart->append(textPart("sndr", sender));
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentTypeHeader,
        QMimeDatabase().mimeTypeForFile(nativePath, QMimeDatabase::MatchExtension).name());
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
        QByteArray("form-data; name=\"uploadfile\"; filename=")
            + quotedFileName(QFileInfo(nativePath).fileName()));
    filePart.setBodyDevice(file);
    multiPart->append(filePart);

    QNetworkReply* reply = m_service.network().post(m_service.prepare(url), multiPart.get());
    multiPart.release()->setParent(reply);
    m_uploading.insert(fileUrl);

    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        // Qt ends every upload with a report of 0 of 0.
        if (total > 0)
            onUploadProgress(sent, total);
    });
    // A reply far larger than the host's short text is not its answer, and is not kept.
    auto* guard = ReplyGuard::watch(reply, MaxUploadReplyBytes);
    // The reply is always cleaned up, even when this flow is gone.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    connect(reply, &QNetworkReply::finished, this, [this, guard, videoid, fileUrl] {
        m_uploading.remove(fileUrl);
        if (const auto why = guard->failure(); !why.isEmpty()) {
            onUploadError(fileUrl, why);
            return;
        }
        onUploadComplete(videoid, fileUrl, QString::fromUtf8(guard->body()));
    });
}

void SendFlow::onUploadProgress(qint64 bytesSent, qint64 bytesTotal)
{
    showBusy(m_c);
    const auto percent = QString::number(percentage(bytesSent, bytesTotal));
    m_c.txt_mc3->setText(percent);
    m_c.debugBox1->setText(QStringLiteral("uploading...") + percent);
}

void SendFlow::onUploadComplete(
    const QString& videoid, const QString& fileUrl, const QString& reply)
{
    hideProgress();
    m_c.debugField1->setText(reply);
    m_c.debugBox1->setText(QStringLiteral("upload complete"));
    m_records.insertVideoRecord(videoid, fileUrl, QStringLiteral("1"));
    qCInfo(lcSending) << "uploaded" << fileUrl << "as" << videoid;
}

void SendFlow::onUploadError(const QString& fileUrl, const QString& why)
{
    hideProgress();
    m_c.debugBox1->setText(QStringLiteral("upload error"));
    qCWarning(lcSending).noquote() << "upload of" << fileUrl << "failed:" << why;
}

void SendFlow::hideProgress()
{
    m_c.uploadProgressBack->hide();
    m_c.preloader3->hide();
}
