#pragma once

#include "sending/upload.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <curl/curl.h>
#include <functional>
#include <memory>
#include <mutex>

class QFile;
struct CurlLibrary;

// The transfer behind an Upload: one multipart POST on libcurl, run on the upload's own
// thread, reading the file in chunks of its upload buffer.
class UploadSender
{
public:
    struct Reports
    {
        // As the bytes sent change, at most once per ReportInterval besides the last;
        // total > 0.
        std::function<void(qint64 sent, qint64 total)> progress;
        std::function<void(const QString& failure, const QByteArray& reply)> finished;
    };

    // Once a frame at 60 Hz: the percentage moves as smoothly as a screen can show it,
    // and the event thread is not woken for every chunk of a fast link.
    static constexpr std::chrono::milliseconds ReportInterval { 16 };

    UploadSender(
        UploadForm form, std::unique_ptr<QFile> file, qint64 maxReplyBytes, Reports reports);
    ~UploadSender();
    UploadSender(const UploadSender&) = delete;
    UploadSender& operator=(const UploadSender&) = delete;

    // Sends, then reports the outcome once; a cancelled transfer reports nothing.
    void run();
    // From any thread: run() returns soon.
    void cancel();

private:
    static size_t readBody(char* buffer, size_t size, size_t count, void* self);
    static int seekBody(void* self, curl_off_t offset, int origin);
    static size_t takeHeader(char* buffer, size_t size, size_t count, void* self);
    static size_t takeReply(char* buffer, size_t size, size_t count, void* self);
    static int onTransfer(
        void* self, curl_off_t downTotal, curl_off_t down, curl_off_t upTotal, curl_off_t up);
    // How long the next poll may wait and still let a held-back report out on time.
    [[nodiscard]] std::chrono::milliseconds untilReport(
        std::chrono::steady_clock::time_point now) const;

    UploadForm m_form;
    std::unique_ptr<QFile> m_file;
    qint64 m_maxReplyBytes;
    Reports m_reports;
    // Set by run() on its thread; cancel() reads them under the mutex.
    const CurlLibrary* m_curl = nullptr;
    CURLM* m_multi = nullptr;
    std::mutex m_multiMutex;
    std::atomic<bool> m_cancelled { false };
    QByteArray m_reply;
    bool m_tooLarge = false;
    // The bytes sent as the library last said, and as last reported, and when.
    curl_off_t m_up = 0;
    curl_off_t m_upTotal = 0;
    curl_off_t m_reportedUp = -1;
    std::chrono::steady_clock::time_point m_lastReport;
    // Bytes moved either way, and when that last changed: the transfer timeout counts
    // from there.
    curl_off_t m_moved = 0;
    std::chrono::steady_clock::time_point m_lastMoved;
};
