/*
 * A press looks the current clip up in the records, and the rows decide: one marked uploaded opens
 * the share sheet, otherwise the clip's file is posted and, once taken, recorded. Lookup and
 * upload both answer later, so clip, id and account are captured early and passed along instead of
 * being read again from the shared state. m_uploading holds the clips in flight and is checked
 * both at the press and after the lookup, which keeps one clip from going out twice at once.
 */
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
#include "sending/logging.h"
#include "sending/upload.h"
#include "service/int32.h"
#include "service/serviceclient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <algorithm>
#include <memory>

namespace {

// A file name fit for a quoted header value: quotes and line breaks could end the header.
QByteArray headerFileName(const QString& name)
{
    QByteArray escaped = name.toUtf8();
    escaped.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return escaped;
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
    // The total must be positive: clamp needs its bounds in order, and the next line divides by
    // it.
    const qint64 sent = std::clamp<qint64>(bytesSent, 0, bytesTotal);
    // Adding total - 1 rounds up: 1 of 300 gives (100 + 299) / 300 = 1 and 299 of 300 already
    // gives 100, while 0 stays 0.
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
    hideAll({ m_c.statusmsg_connectingtocloud, m_c.statusmsg_savingtocloud, m_c.statusBg_main,
        m_c.btnStop });
    if (auto* banner = m_c.advertHolder())
        banner->silence();
    m_c.initPickerSwitch00->silence();
    m_c.btn_ok_offline2->silence();
    m_app.setSharePressed(1);
    m_s.shareMenuOn = 1;

    m_records.findByFilename(fileUrl, m_app.thisSenderUID(), this,
        [this, fileUrl, path](
            const QList<VideoRecord>& rows) { onThisVideoCheck(rows, fileUrl, path); });
}

void SendFlow::onThisVideoCheck(
    const QList<VideoRecord>& rows, const QString& fileUrl, const QString& path)
{
    // The oldest record still uploaded: one whose video was deleted in the cloud no
    // longer counts, and the clip's later upload does.
    const auto uploaded = std::find_if(
        rows.cbegin(), rows.cend(), [](const VideoRecord& row) { return row.uploaded == u"1"; });
    if (uploaded != rows.cend()) {
        // Encoding keeps the id whole inside the query: an id a&b goes out as ?v=a%26b.
        const QString shareText = m_s.viewerpage + QStringLiteral("?v=")
            + QString::fromUtf8(QUrl::toPercentEncoding(uploaded->videoid));
        m_shareSheet.share(m_s.shareSubject, shareText, m_s.shareTitle);
        return;
    }
    // Two presses looked the clip up before either upload began.
    if (m_uploading.contains(fileUrl))
        return;
    startUpload(fileUrl, path);
}

// The busy display goes up first, so each early exit below runs fail to take it down. Nothing
// enters m_uploading until the file is open, so a failed start leaves the clip free for another
// press.
void SendFlow::startUpload(const QString& fileUrl, const QString& path)
{
    showBusy(m_c);
    m_s.thisVideoID = makeVideoId();
    // A copy, since the next upload overwrites the id in the state while this one may still run.
    const QString videoid = m_s.thisVideoID;
    const QString account = m_app.thisSenderUID();
    // The host gets the id wrapped to 32 bits, 4294967297 as 1, while the record keeps the account
    // text unchanged, as the lookup by account needs.
    const QString uid = toInt32Text(account);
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
    const QUrl url(m_service.addresses().uploadBaseUrl
            + QStringLiteral("/videobank/videogreetings/uservideos/uploader.php"),
        QUrl::StrictMode);
    // Without a base address only the path is left, which still counts as a valid URL, so the
    // scheme is tested too.
    if (!url.isValid() || url.scheme().isEmpty()) {
        qCWarning(lcSending) << "no usable upload address";
        fail(QStringLiteral("no upload address"));
        return;
    }

    auto file = std::make_unique<QFile>(nativePath);
    // Opening the file here reports an unreadable clip before an upload is made for it.
    if (!QFileInfo(nativePath).isFile() || !file->open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read ") + nativePath);
        return;
    }
    UploadForm form {
        m_service.prepare(url),
        { { "vid", videoid }, { "uid", uid }, { "sendNotice", notice }, { "sndr", sender } },
        "uploadfile", headerFileName(QFileInfo(nativePath).fileName()),
        QMimeDatabase().mimeTypeForFile(nativePath, QMimeDatabase::MatchExtension).name().toUtf8()
    };
    auto* upload = new Upload(std::move(form), std::move(file), MaxUploadReplyBytes, this);
    m_uploading.insert(fileUrl, upload);
    connect(upload, &Upload::progress, this, &SendFlow::onUploadProgress);
    connect(upload, &Upload::finished, this,
        [this, upload, videoid, fileUrl, account](const QString& failure, const QByteArray& reply) {
            // Out of the table before the outcome is handled, so the clip can be tried again after
            // a failure.
            m_uploading.remove(fileUrl);
            // Deleted later, because the object is still inside its own signal's delivery.
            upload->deleteLater();
            if (!failure.isEmpty()) {
                onUploadError(fileUrl, failure);
                return;
            }
            onUploadComplete(videoid, fileUrl, account, QString::fromUtf8(reply));
        });
    upload->start();
}

void SendFlow::onUploadProgress(qint64 bytesSent, qint64 bytesTotal)
{
    // Uploads of different clips share this display: when one ends and hides it, the next report
    // of another brings it back.
    showBusy(m_c);
    const auto percent = QString::number(percentage(bytesSent, bytesTotal));
    m_c.txt_mc3->setText(percent);
    m_c.debugBox1->setText(QStringLiteral("uploading...") + percent);
}

void SendFlow::onUploadComplete(
    const QString& videoid, const QString& fileUrl, const QString& account, const QString& reply)
{
    hideProgress();
    m_c.debugField1->setText(reply);
    m_c.debugBox1->setText(QStringLiteral("upload complete"));
    // The "1" is the mark onThisVideoCheck looks for, so once the row is stored a press for this
    // clip shares it.
    m_records.insertVideoRecord(videoid, fileUrl, QStringLiteral("1"), account);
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
