#pragma once

#include "http.h"

#include <chrono>
#include <cstdint>

namespace pelumo {

class AccountStore;
class ClipStore;
class MediaFiles;
class Transcoder;

// The upload of the app: multipart parts vid, uid, sendNotice, sndr and uploadfile. The file
// streams to a temporary file (never held in memory), is probed, moved into place under its
// video id and only then recorded, in one transaction; the transcode follows on the pool.
// Refusals carry a 4xx status and a short reason.
class UploadApi
{
public:
    UploadApi(AccountStore& accounts, ClipStore& clips, MediaFiles& files, Transcoder& transcoder,
        std::uint64_t maxUpload);

    void upload(const http::Request& req, http::Response& res, const http::ContentReader& reader);

private:
    AccountStore& m_accounts;
    ClipStore& m_clips;
    MediaFiles& m_files;
    Transcoder& m_transcoder;
    std::uint64_t m_maxUpload;
};

} // namespace pelumo
