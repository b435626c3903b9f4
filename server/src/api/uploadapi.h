#pragma once

#include "front/http.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace pelumo {

class AccountStore;
class ClipStore;
class MediaStore;
class Transcoder;

// The upload of the app: multipart parts vid, uid, sendNotice, sndr and uploadfile. The file
// streams to a temporary file (never held in memory), is probed, moved into place under its
// video id and only then recorded, in one transaction; the transcode follows on the pool.
// Refusals carry a 4xx status and a short reason.
class UploadApi
{
public:
    UploadApi(AccountStore& accounts, ClipStore& clips, MediaStore& files, Transcoder& transcoder,
        std::uint64_t maxUpload);

    // The receiver of an upload's body, or nothing with the refusal in res.
    std::unique_ptr<http::BodyReceiver> upload(const http::Request& req, http::Response& res);

private:
    struct Receiver;
    void finish(Receiver& upload, bool complete, http::Response& res);

    AccountStore& m_accounts;
    ClipStore& m_clips;
    MediaStore& m_files;
    Transcoder& m_transcoder;
    std::uint64_t m_maxUpload;
};

} // namespace pelumo
