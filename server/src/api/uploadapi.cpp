/*
 * Takes in a video upload as it arrives, sends the file part straight to disk and turns the result
 * into a recorded clip. A Receiver feeds the body's bytes to the multipart parser, which calls
 * UploadParts for the start and the data of a part; the first refusal is kept there. When the body
 * ends, UploadApi::finish() checks the whole set again, places the file under its video id, gives
 * the transcoder a head start, probes the file and inserts the record. Once the file is placed, a
 * failure before the record exists must undo both the head start and the placing.
 */
#include "api/uploadapi.h"

#include "front/forms.h"
#include "front/multipart.h"
#include "media/mediastore.h"
#include "media/probe.h"
#include "media/transcoder.h"
#include "store/accountstore.h"
#include "store/clipstore.h"
#include "support/log.h"
#include "support/validation.h"

#include <functional>
#include <map>

namespace pelumo {
namespace {

constexpr std::size_t maxFieldBytes = 256;
constexpr auto probeLimit = std::chrono::seconds(30);

// Why an upload is refused, as status and reason.
struct Refusal
{
    int status = 0;
    std::string reason;
};

// The parts of one upload as they arrive.
class UploadParts
{
public:
    // Runs when the file part begins, on the parts seen so far; a refusal there spares
    // receiving a whole file that would be refused anyway.
    using EarlyCheck = std::function<std::optional<Refusal>(const UploadParts&)>;

    UploadParts(TempFile& file, std::uint64_t maxFile, EarlyCheck check)
        : m_file(file)
        , m_maxFile(maxFile)
        , m_check(std::move(check))
    { }

    // The order of the parts matters: fields sent before the file part can refuse it early, while
    // those sent after it are judged only in UploadApi::finish(). False means that a refusal has
    // been noted.
    bool begin(const http::MultipartFormData& part)
    {
        if (part.name == "uploadfile") {
            if (m_sawFile)
                return refuse(400, "more than one file part");
            m_sawFile = true;
            m_inFile = true;
            const auto refusal = m_check(*this);
            return !refusal || refuse(refusal->status, refusal->reason);
        }
        if (part.name != "vid" && part.name != "uid" && part.name != "sendNotice"
            && part.name != "sndr")
            return refuse(400, "unknown part " + part.name.substr(0, 32));
        // A repeated field is refused instead of overwriting the first, so a value that the early
        // check saw is the one recorded later.
        if (m_fields.contains(part.name))
            return refuse(400, "part given twice");
        m_inFile = false;
        m_current = &m_fields[part.name];
        return true;
    }

    bool data(const char* bytes, std::size_t size)
    {
        if (m_inFile) {
            m_fileBytes += size;
            // Checked before writing, so the piece that crosses the limit is not stored; a file of
            // exactly m_maxFile bytes passes.
            if (m_fileBytes > m_maxFile)
                return refuse(413, "file over the size limit");
            return m_file.write(bytes, size) || refuse(507, "cannot store the file");
        }
        // The limit holds for the sum of a field's pieces: with 200 bytes kept, 56 more fit and 57
        // are refused.
        if (!m_current || m_current->size() + size > maxFieldBytes)
            return refuse(400, "part too long");
        m_current->append(bytes, size);
        return true;
    }

    [[nodiscard]] const std::optional<Refusal>& refusal() const { return m_refusal; }
    [[nodiscard]] bool sawFile() const { return m_sawFile; }
    [[nodiscard]] std::uint64_t fileBytes() const { return m_fileBytes; }
    [[nodiscard]] std::optional<std::string> field(const std::string& name) const
    {
        const auto found = m_fields.find(name);
        return found == m_fields.end() ? std::nullopt : std::optional(found->second);
    }

private:
    bool refuse(int status, std::string reason)
    {
        // The first reason wins. The false returned lets a caller note the refusal and report
        // failure in one expression.
        if (!m_refusal)
            m_refusal = Refusal { status, std::move(reason) };
        return false;
    }

    TempFile& m_file;
    std::uint64_t m_maxFile;
    EarlyCheck m_check;
    std::map<std::string, std::string> m_fields;
    // Points into m_fields; a std::map keeps its elements in place while others are added.
    std::string* m_current = nullptr;
    bool m_inFile = false;
    bool m_sawFile = false;
    std::uint64_t m_fileBytes = 0;
    std::optional<Refusal> m_refusal;
};

void refuse(http::Response& res, const Refusal& refusal)
{
    // The rest of a refused body may still be on its way; do not read it as a next request.
    res.set_header("Connection", "close");
    sendText(res, refusal.status, "upload refused: " + refusal.reason);
}

} // namespace

UploadApi::UploadApi(AccountStore& accounts, ClipStore& clips, MediaStore& files,
    Transcoder& transcoder, std::uint64_t maxUpload)
    : m_accounts(accounts)
    , m_clips(clips)
    , m_files(files)
    , m_transcoder(transcoder)
    , m_maxUpload(maxUpload)
{ }

// One upload's body on its way: the parts as they arrive, the file part straight to disk.
struct UploadApi::Receiver : public http::BodyReceiver
{
    // The members are built in the order they are declared: parts keeps a reference to file, and
    // the parser's callbacks reach parts through this. The object must therefore stay where it was
    // made, which the unique_ptr from upload() sees to.
    Receiver(UploadApi& api, std::string boundary)
        : api(api)
        , file(api.m_files.tempDirectory())
        , parts(file, api.m_maxUpload,
              [&api](const UploadParts& seen) -> std::optional<Refusal> {
                  // A field that has not arrived is skipped here, not refused, as it may still
                  // follow the file.
                  const auto vid = seen.field("vid");
                  const auto uid = seen.field("uid");
                  if ((vid && !isVideoId(*vid)) || (uid && !parseId(*uid)))
                      return Refusal { 400, "malformed part" };
                  if (uid && !api.m_accounts.byId(*parseId(*uid)))
                      return Refusal { 403, "unknown user" };
                  if (vid && api.m_clips.hasVideo(*vid))
                      return Refusal { 409, "video id already used" };
                  return std::nullopt;
              })
        , parser(
              std::move(boundary),
              [this](const http::MultipartFormData& part) { return parts.begin(part); },
              [this](const char* data, std::size_t size) { return parts.data(data, size); })
    { }

    bool receive(const char* data, std::size_t size) override { return parser.feed(data, size); }
    void finish(bool complete, http::Response& res) override
    {
        // A body received to its end still counts as unread unless the parser is done, too.
        api.finish(*this, complete && parser.done(), res);
    }

    UploadApi& api;
    TempFile file;
    UploadParts parts;
    http::MultipartParser parser;
};

std::unique_ptr<http::BodyReceiver> UploadApi::upload(const http::Request& req, http::Response& res)
{
    const auto boundary = http::multipartBoundary(req.get_header_value("Content-Type"));
    if (!req.is_multipart_form_data() || !boundary) {
        refuse(res, { 400, "not a multipart form" });
        return nullptr;
    }
    return std::make_unique<Receiver>(*this, *boundary);
}

void UploadApi::finish(Receiver& upload, bool read, http::Response& res)
{
    TempFile& file = upload.file;
    const UploadParts& parts = upload.parts;
    // Asked before the read check: a refusal stops the parsing early, and the answer would
    // otherwise be a malformed body instead of the real reason.
    if (parts.refusal()) {
        refuse(res, *parts.refusal());
        return;
    }
    if (!read) {
        refuse(res, { 400, "malformed multipart body" });
        return;
    }

    const auto vid = parts.field("vid");
    const auto uid = parseId(parts.field("uid").value_or(""));
    const auto sendNotice = parseFlag(parts.field("sendNotice").value_or(""));
    const auto sender = parts.field("sndr");
    // A missing uid or sendNotice also leaves its parsed value empty, so presence is asked of the
    // fields themselves; that tells a missing part from a malformed one.
    if (!vid || !parts.field("uid") || !parts.field("sendNotice") || !sender || !parts.sawFile()) {
        refuse(res, { 400, "a part is missing" });
        return;
    }
    if (!isVideoId(*vid) || !uid || !sendNotice || !isDisplayName(*sender)) {
        refuse(res, { 400, "malformed part" });
        return;
    }
    if (parts.fileBytes() == 0) {
        refuse(res, { 400, "empty file" });
        return;
    }
    // Asked again although the early check did: uid and vid may have come after the file, and the
    // stores may have changed during a long upload.
    if (!m_accounts.byId(*uid)) {
        refuse(res, { 403, "unknown user" });
        return;
    }
    if (m_clips.hasVideo(*vid)) {
        refuse(res, { 409, "video id already used" });
        return;
    }
    if (!file.finish()) {
        refuse(res, { 507, "cannot store the file" });
        return;
    }
    // Placed before it is probed, so that the transcode can start on it meanwhile: the
    // probe takes as long as copying a short clip does.
    if (!m_files.placeOriginal(file, *vid)) {
        // Nothing is withdrawn here: this upload placed no file, so one already under that id is
        // not its to remove.
        refuse(res, { 409, "video id already used" });
        return;
    }
    m_transcoder.headStart(*vid);
    // Undoes the steps since the placing. The head start is dropped first, because it works on the
    // file that is removed next.
    const auto withdraw = [&] {
        m_transcoder.dropHeadStart(*vid);
        m_files.removeOriginal(*vid);
    };
    std::optional<VideoInfo> info;
    try {
        info = probeVideo(m_files.original(*vid), probeLimit, -1);
    } catch (...) {
        withdraw();
        throw;
    }
    if (!info) {
        withdraw();
        refuse(res, { 415, "not a video" });
        return;
    }

    NewClip clip;
    clip.vid = *vid;
    clip.uid = *uid;
    clip.sender = *sender;
    clip.sendNotice = *sendNotice;
    clip.plan = info->fitsAsIs() ? "copy" : "encode";
    clip.width = info->shownWidth();
    clip.height = info->shownHeight();
    // Cut, not rounded: 1.9996 seconds become 1999 ms.
    clip.durationMs = static_cast<std::int64_t>(info->duration * 1000);
    // A square clip, say 480 by 480, counts as landscape.
    clip.orient = clip.width >= clip.height ? "landscape" : "portrait";
    const Size thumb = thumbnailSize(clip.width, clip.height);
    clip.thumbsize = std::to_string(thumb.width) + "x" + std::to_string(thumb.height);
    try {
        // The lookup above may be out of date by now, so a constraint broken here is answered like
        // an id already taken.
        m_clips.insert(clip);
    } catch (const ConstraintError&) {
        withdraw();
        refuse(res, { 409, "video id already used" });
        return;
    } catch (...) {
        withdraw();
        throw;
    }
    // Called only after the insert, so the transcoder is told of a clip that already has its
    // record.
    m_transcoder.uploaded();
    logLine(LogLevel::Info, LogCategory::Api,
        "upload vid=" + *vid + " uid=" + std::to_string(*uid)
            + " bytes=" + std::to_string(parts.fileBytes()) + " plan=" + clip.plan);
    sendText(res, 200, "upload complete " + *vid);
}

} // namespace pelumo
