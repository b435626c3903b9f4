/*
 * Runs one multipart POST on libcurl's multi interface, on the thread that calls run(). That
 * method builds the form, then alternates perform and poll; the library calls the static callbacks
 * meanwhile, so file, reply and counters stay on one thread and need no lock. The cancel flag and
 * the library handles are what cancel() shares with it from other threads. The callbacks leave
 * flags and counts behind, from which run() works out the waits and, after the loop, the outcome.
 */
#include "sending/uploadsender.h"

#include "sending/curllibrary.h"

#include <QFile>
#include <algorithm>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// Eight times the library's default: a fast link moves a gigabyte in an eighth of the reads,
// sends and polls, for half a megabyte held while an upload runs.
constexpr long UploadBufferBytes = 512L * 1024;

// The longest the transfer loop waits for the library without looking at the clock.
constexpr std::chrono::milliseconds MaxPoll(1000);

// The library's handles of one transfer, released in the order it needs.
struct Transfer
{
    explicit Transfer(const CurlLibrary& curl)
        : curl(curl)
    { }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    ~Transfer()
    {
        // The easy handle goes first, since it still refers to the form and the headers. All three
        // calls accept null, so a half-built transfer is released the same way.
        curl.easy_cleanup(easy);
        curl.mime_free(form);
        curl.slist_free_all(headers);
    }

    // Members are initialised in this order: the easy handle needs the library, and the form needs
    // the easy handle.
    const CurlLibrary& curl;
    CURL* easy = curl.easy_init();
    curl_mime* form = curl.mime_init(easy);
    curl_slist* headers = nullptr;
};

void addText(const CurlLibrary& curl, curl_mime* form, const QByteArray& name, const QString& value)
{
    curl_mimepart* part = curl.mime_addpart(form);
    curl.mime_name(part, name.constData());
    const QByteArray bytes = value.toUtf8();
    // The library copies the bytes, so the local array may go when this returns.
    curl.mime_data(part, bytes.constData(), size_t(bytes.size()));
}

} // namespace

UploadSender::UploadSender(
    UploadForm form, std::unique_ptr<QFile> file, qint64 maxReplyBytes, Reports reports)
    : m_form(std::move(form))
    , m_file(std::move(file))
    , m_maxReplyBytes(maxReplyBytes)
    , m_reports(std::move(reports))
{ }

UploadSender::~UploadSender()
{
    // Cleaned up here and not at the end of run(), so a late cancel() still finds a live handle to
    // wake. run() must have ended by now.
    if (m_multi)
        m_curl->multi_cleanup(m_multi);
}

void UploadSender::cancel()
{
    // The lock leaves two cases: run() has no handle yet and will see the flag, or the handle
    // exists and its poll is woken. A wakeup between two polls makes the next one return at once.
    std::lock_guard lock(m_multiMutex);
    m_cancelled = true;
    if (m_multi)
        m_curl->multi_wakeup(m_multi);
}

void UploadSender::run()
{
    // On the upload's thread: the first upload loads the library here.
    const CurlLibrary* curl = curlLibrary();
    {
        // Taken only after the library is loaded, so cancel() does not wait for the disk.
        std::lock_guard lock(m_multiMutex);
        if (m_cancelled)
            return;
        m_curl = curl;
        m_multi = curl ? curl->multi_init() : nullptr;
    }
    if (!m_multi) {
        m_reports.finished(QStringLiteral("the network library did not start"), {});
        return;
    }
    Transfer transfer(*curl);
    if (!transfer.easy || !transfer.form) {
        m_reports.finished(QStringLiteral("the network library did not start"), {});
        return;
    }
    for (const auto& [name, value] : std::as_const(m_form.fields))
        addText(*curl, transfer.form, name, value);
    curl_mimepart* filePart = curl->mime_addpart(transfer.form);
    curl->mime_name(filePart, m_form.fileField.constData());
    curl->mime_filename(filePart, m_form.fileName.constData());
    curl->mime_type(filePart, m_form.fileType.constData());
    // The size given up front lets the library announce the length and report a total. There is no
    // free callback, as m_file stays with this object.
    curl->mime_data_cb(filePart, m_file->size(), readBody, seekBody, nullptr, this);

    // No wait for a "100 Continue" that a host may never send.
    transfer.headers = curl->slist_append(nullptr, "Expect:");
    const QByteArray url = m_form.request.url().toEncoded();
    char errors[CURL_ERROR_SIZE] = {};
    CURL* easy = transfer.easy;
    curl->easy_setopt(easy, CURLOPT_URL, url.constData());
    curl->easy_setopt(easy, CURLOPT_MIMEPOST, transfer.form);
    curl->easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers);
    // Keeps the library from using signals, which are unsuitable off the main thread.
    curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl->easy_setopt(easy, CURLOPT_ERRORBUFFER, errors);
    curl->easy_setopt(easy, CURLOPT_HEADERFUNCTION, takeHeader);
    curl->easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl->easy_setopt(easy, CURLOPT_WRITEFUNCTION, takeReply);
    curl->easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // Progress callbacks are off by default; without this onTransfer would not run.
    curl->easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl->easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, UploadBufferBytes);
    curl->easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onTransfer);
    curl->easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl->multi_add_handle(m_multi, easy);

    const std::chrono::milliseconds timeout(m_form.request.transferTimeout());
    // The idle time counts from here, so a connection that never comes up times out too.
    m_lastMoved = Clock::now();
    int running = 1;
    bool timedOut = false;
    while (!m_cancelled) {
        curl->multi_perform(m_multi, &running);
        if (!running)
            break;
        const auto now = Clock::now();
        const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_lastMoved);
        if (timeout.count() > 0 && idle >= timeout) {
            timedOut = true;
            break;
        }
        // With a timeout of 30000 ms, 29400 idle and a report due in 9, the choice is among 600,
        // 1000 and 9, so the poll waits at most 9 ms.
        const auto wait = std::min(
            { timeout.count() > 0 ? timeout - idle : MaxPoll, MaxPoll, untilReport(now) });
        curl->multi_poll(m_multi, nullptr, 0, int(wait.count()), nullptr);
    }

    CURLcode code = CURLE_OK;
    int left = 0;
    while (CURLMsg* message = curl->multi_info_read(m_multi, &left)) {
        if (message->msg == CURLMSG_DONE)
            code = message->data.result;
    }
    // An HTTP error still ends as CURLE_OK, so the status is read separately. Redirects are not
    // followed, and a 302 counts as a failure.
    long status = 0;
    curl->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // The easy handle must leave the multi handle before Transfer cleans it up.
    curl->multi_remove_handle(m_multi, easy);
    if (m_cancelled)
        return;

    // The specific causes come first: a refused reply also ends in a general write error, and a
    // timeout leaves code at CURLE_OK.
    QString why;
    if (m_tooLarge)
        why = QStringLiteral("the answer is larger than %1 bytes").arg(m_maxReplyBytes);
    else if (timedOut)
        why = QStringLiteral("nothing moved for %1 ms").arg(timeout.count());
    else if (code != CURLE_OK)
        why = QString::fromUtf8(errors[0] ? errors : curl->easy_strerror(code));
    else if (status < 200 || status > 299)
        why = QStringLiteral("HTTP status %1").arg(status);
    m_reports.finished(why, why.isEmpty() ? m_reply : QByteArray());
}

size_t UploadSender::readBody(char* buffer, size_t size, size_t count, void* self)
{
    const qint64 read
        = static_cast<UploadSender*>(self)->m_file->read(buffer, qint64(size * count));
    // A read error is -1, which as a size would be a huge count; 0 marks the end of the file.
    return read < 0 ? CURL_READFUNC_ABORT : size_t(read);
}

int UploadSender::seekBody(void* self, curl_off_t offset, int origin)
{
    if (origin != SEEK_SET)
        return CURL_SEEKFUNC_CANTSEEK;
    // Lets the library rewind the file when it has to send the body again.
    return static_cast<UploadSender*>(self)->m_file->seek(offset) ? CURL_SEEKFUNC_OK
                                                                  : CURL_SEEKFUNC_FAIL;
}

size_t UploadSender::takeHeader(char* buffer, size_t size, size_t count, void* self)
{
    auto* sender = static_cast<UploadSender*>(self);
    const QByteArray line = QByteArray(buffer, qsizetype(size * count)).trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon > 0
        && line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0) {
        bool ok = false;
        // An unreadable length is ignored here, since takeReply still counts the bytes that
        // arrive.
        const qint64 declared = line.mid(colon + 1).trimmed().toLongLong(&ok);
        // A reply declared longer than the cap is refused before its body.
        if (ok && declared > sender->m_maxReplyBytes) {
            sender->m_tooLarge = true;
            // Any count other than the one received makes the library stop the transfer.
            return 0;
        }
    }
    return size * count;
}

size_t UploadSender::takeReply(char* buffer, size_t size, size_t count, void* self)
{
    auto* sender = static_cast<UploadSender*>(self);
    const qsizetype bytes = qsizetype(size * count);
    // Checked before appending, so m_reply never outgrows the cap: at 65536, 65000 held plus 536
    // passes and plus 537 is refused.
    if (sender->m_reply.size() + bytes > sender->m_maxReplyBytes) {
        sender->m_tooLarge = true;
        sender->m_reply.clear();
        return 0;
    }
    sender->m_reply.append(buffer, bytes);
    return size * count;
}

int UploadSender::onTransfer(
    void* self, curl_off_t, curl_off_t down, curl_off_t upTotal, curl_off_t up)
{
    auto* sender = static_cast<UploadSender*>(self);
    const auto now = Clock::now();
    // Only moving bytes restart the idle time, so waiting for the answer after the last byte sent
    // counts as idle.
    if (up + down != sender->m_moved) {
        sender->m_moved = up + down;
        sender->m_lastMoved = now;
    }
    sender->m_up = up;
    sender->m_upTotal = upTotal;
    // Every change of the bytes sent is reported within the interval: it shows the panel
    // again after a page switch hid it, however little has gone since. The last one goes
    // out at once.
    if (upTotal > 0 && up != sender->m_reportedUp
        && (up == upTotal || now - sender->m_lastReport >= ReportInterval)) {
        sender->m_reportedUp = up;
        sender->m_lastReport = now;
        sender->m_reports.progress(up, upTotal);
    }
    // Anything but 0 could abort the transfer.
    return 0;
}

std::chrono::milliseconds UploadSender::untilReport(Clock::time_point now) const
{
    if (m_upTotal <= 0 || m_up == m_reportedUp)
        return MaxPoll;
    // Rounded up, so the loop does not spin through the last fraction: 0.6 ms left waits 1 ms.
    const auto left
        = std::chrono::ceil<std::chrono::milliseconds>(m_lastReport + ReportInterval - now);
    // An overdue report gives a negative time, which the poll does not accept.
    return std::max(left, std::chrono::milliseconds(0));
}
