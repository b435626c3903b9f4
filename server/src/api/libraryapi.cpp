#include "api/libraryapi.h"

#include "front/forms.h"
#include "media/mediafiles.h"
#include "store/accountstore.h"
#include "store/clipstore.h"
#include "support/log.h"
#include "support/pacifictime.h"
#include "support/validation.h"

#include <array>
#include <charconv>

namespace pelumo {
namespace {

// Answers kept at most: each is about 80 bytes per clip of its owner.
constexpr std::size_t maxListed = 64;

// The answer's lists, each joined by ";" (none of the items can hold one: ids, numbers, our
// own date format and sizes) and encoded as the rows go by; joined into one answer at the end.
class ListAnswer
{
public:
    void add(const ListedClip& clip)
    {
        if (m_count++ > 0) {
            for (std::string& list : m_lists)
                list += "%3B";
        }
        number(m_lists[0], clip.recid);
        appendPercentEncoded(m_lists[1], clip.vid);
        appendPercentEncoded(m_lists[2], pacificDisplayTime(clip.created));
        number(m_lists[3], clip.views);
        appendPercentEncoded(m_lists[4], clip.thumbsize);
        appendPercentEncoded(m_lists[5], clip.orient);
    }

    [[nodiscard]] std::string text() const
    {
        static constexpr std::string_view names[]
            = { "&videoids=", "&movieids=", "&cdates=", "&vcount=", "&thumbsize=", "&orients=" };
        std::string out = "resultMsg=REQUEST_VALID";
        std::size_t size = out.size();
        for (std::size_t i = 0; i < m_lists.size(); ++i)
            size += names[i].size() + m_lists[i].size();
        out.reserve(size);
        for (std::size_t i = 0; i < m_lists.size(); ++i) {
            out += names[i];
            out += m_lists[i];
        }
        return out;
    }

private:
    static void number(std::string& list, std::int64_t value)
    {
        char digits[24];
        list.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    }

    std::size_t m_count = 0;
    // In the answer's order: videoids, movieids, cdates, vcount, thumbsize, orients.
    std::array<std::string, 6> m_lists;
};

} // namespace

LibraryApi::LibraryApi(AccountStore& accounts, ClipStore& clips, MediaFiles& files)
    : m_accounts(accounts)
    , m_clips(clips)
    , m_files(files)
{ }

void LibraryApi::list(const http::Request& req, http::Response& res)
{
    const auto uid = parseId(singleParam(req, "uid").value_or(""));
    if (!uid || !m_accounts.byId(*uid)) {
        sendForm(res, FormAnswer().add("resultMsg", "REQUEST_INVALID"));
        return;
    }
    sendFormText(res, *listText(*uid));
}

std::shared_ptr<const std::string> LibraryApi::listText(std::int32_t uid)
{
    // Read before the rows: a change committed meanwhile leaves this answer behind a newer
    // version, so it is never taken for current.
    const std::uint64_t version = m_clips.listingVersion(uid);
    {
        const std::lock_guard lock(m_listedMutex);
        const auto found = m_listed.find(uid);
        if (found != m_listed.end() && found->second.version == version)
            return found->second.text;
    }
    auto text = std::make_shared<const std::string>(makeListText(uid));
    const std::lock_guard lock(m_listedMutex);
    // Bounded by forgetting all at once; the busiest owners are back at their next request.
    if (m_listed.size() >= maxListed && !m_listed.contains(uid))
        m_listed.clear();
    m_listed[uid] = { version, text };
    return text;
}

std::string LibraryApi::makeListText(std::int32_t uid)
{
    ListAnswer lists;
    if (m_clips.listing(uid, [&lists](const ListedClip& clip) { lists.add(clip); }) > 0)
        return lists.text();
    FormAnswer answer;
    answer.add("resultMsg", "REQUEST_VALID");
    for (const char* field : { "videoids", "movieids", "cdates", "vcount", "thumbsize", "orients" })
        answer.add(field, "0");
    return answer.text();
}

void LibraryApi::remove(const http::Request& req, http::Response& res)
{
    const auto uid = parseId(singleParam(req, "senderid").value_or(""));
    const auto recid = parseId(singleParam(req, "recid").value_or(""));
    const auto vid = singleParam(req, "videoid");
    if (!uid || !recid || !vid || !isVideoId(*vid)) {
        sendText(res, 400, "delete refused: malformed ids");
        return;
    }
    if (!m_clips.removeOwned(*uid, *recid, *vid)) {
        sendText(res, 404, "no such clip of this user");
        return;
    }
    m_files.removeOutputs(*vid);
    m_files.removeOriginal(*vid);
    logLine(LogLevel::Info, LogCategory::Api,
        "clip deleted vid=" + *vid + " uid=" + std::to_string(*uid));
    sendForm(res, FormAnswer().add("resultMsg", "DELETE_VALID"));
}

void LibraryApi::sendNotice(const http::Request& req, http::Response& res)
{
    changeFlag(req, res, "sendNotice", &ClipStore::setSendNotice);
}

void LibraryApi::makePublic(const http::Request& req, http::Response& res)
{
    changeFlag(req, res, "makePublic", &ClipStore::setPublic);
}

void LibraryApi::changeFlag(
    const http::Request& req, http::Response& res, const std::string& flagName, Setter setter)
{
    const auto vid = singleParam(req, "vid");
    const auto uid = parseId(singleParam(req, "uid").value_or(""));
    const auto on = parseFlag(singleParam(req, flagName).value_or(""));
    if (!vid || !isVideoId(*vid) || !uid || !on) {
        sendText(res, 400, "notice refused: malformed values");
        return;
    }
    if ((m_clips.*setter)(*uid, *vid, *on))
        sendForm(res, FormAnswer().add("resultMsg", "UPDATE_VALID"));
    else
        sendText(res, 404, "no such clip of this user");
}

} // namespace pelumo
