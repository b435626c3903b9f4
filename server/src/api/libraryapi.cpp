/*
 * Lists a user's clips, deletes them and changes their two flags. List answers are kept in memory
 * per user, tagged with the listing version they were built from, and serve only while that
 * version is current. A fast path answers purely from what is already known and otherwise
 * declines, while the full path reads the version, tries the kept answer and builds a new one if
 * needed. Changes go to the clip store, which matches them against the owner's uid.
 */
#include "api/libraryapi.h"

#include "front/forms.h"
#include "media/mediastore.h"
#include "store/accountstore.h"
#include "store/clipstore.h"
#include "support/log.h"
#include "support/pacifictime.h"
#include "support/validation.h"

#include <array>
#include <charconv>

namespace pelumo {
namespace {

// Bytes of the answers kept at most (each is about 80 bytes per clip of its owner); past it
// the least recently used go.
constexpr std::size_t maxListedBytes = 16 * 1024 * 1024;

// The answer's lists, each joined by ";" (none of the items can hold one: ids, numbers, our
// own date format and sizes) and encoded as the rows go by; joined into one answer at the end.
class ListAnswer
{
public:
    void add(const ListedClip& clip)
    {
        // "%3B" is the encoded ";", so recids 17 and 18 become "17%3B18". Counting clips, rather
        // than testing for an empty list, keeps the positions aligned even if the first item is
        // empty text.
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
        // Paired with m_lists by index, so the two orders must change together.
        static constexpr std::string_view names[]
            = { "&videoids=", "&movieids=", "&cdates=", "&vcount=", "&thumbsize=", "&orients=" };
        std::string out = "resultMsg=REQUEST_VALID";
        // The full length is summed first so that the answer is allocated once.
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
        // The longest 64-bit value takes 20 characters, sign included. to_chars writes no
        // terminating zero, so the end comes from the pointer it returns.
        char digits[24];
        list.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    }

    std::size_t m_count = 0;
    // In the answer's order: videoids, movieids, cdates, vcount, thumbsize, orients.
    std::array<std::string, 6> m_lists;
};

} // namespace

LibraryApi::LibraryApi(AccountStore& accounts, ClipStore& clips, MediaStore& files)
    : m_accounts(accounts)
    , m_clips(clips)
    , m_files(files)
{ }

void LibraryApi::list(const http::Request& req, http::Response& res)
{
    const auto uid = parseId(singleParam(req, "uid").value_or(""));
    if (!uid || !m_accounts.exists(*uid)) {
        sendForm(res, FormAnswer().add("resultMsg", "REQUEST_INVALID"));
        return;
    }
    // The temporary shared_ptr keeps the text alive through this call, even if another thread
    // drops the entry meanwhile.
    sendFormText(res, *listText(*uid));
}

// On false res is untouched, so the request can go on to list(). That happens for a malformed uid,
// no local version, an account not in memory, or no kept answer of that version.
bool LibraryApi::listKnown(const http::Request& req, http::Response& res)
{
    const auto uid = parseId(singleParam(req, "uid").value_or(""));
    const auto version = m_clips.localListingVersion();
    if (!uid || !version || !m_accounts.known(*uid))
        return false;
    const auto text = listed(*uid, *version);
    if (!text)
        return false;
    sendFormText(res, *text);
    return true;
}

std::shared_ptr<const std::string> LibraryApi::listText(std::int32_t uid)
{
    // Read before the rows: a change committed meanwhile leaves this answer behind a newer
    // version, so it is never taken for current.
    const std::uint64_t version = m_clips.listingVersion(uid);
    // For example, version 7 is read, a change makes it 8, and the text is kept under 7: the next
    // request asks for 8, misses and builds again.
    if (auto text = listed(uid, version))
        return text;
    auto text = std::make_shared<const std::string>(makeListText(uid));
    keep(uid, version, text);
    return text;
}

std::shared_ptr<const std::string> LibraryApi::listed(std::int32_t uid, std::uint64_t version)
{
    // The mutex guards m_listed, m_uses and m_listedBytes together, here and in keep(). It is not
    // held while an answer is built, so two requests may build the same one.
    const std::lock_guard lock(m_listedMutex);
    const auto found = m_listed.find(uid);
    if (found == m_listed.end() || found->second.version != version)
        return nullptr;
    // Marks the entry as most recently used. splice() moves the list node itself, so the iterator
    // stored in the entry stays valid.
    m_uses.splice(m_uses.begin(), m_uses, found->second.use);
    return found->second.text;
}

// Stores an answer in place of the user's earlier one, then trims. m_listedBytes must equal the
// sum of the kept texts, so a size is subtracted before its entry is erased.
void LibraryApi::keep(
    std::int32_t uid, std::uint64_t version, std::shared_ptr<const std::string> text)
{
    const std::lock_guard lock(m_listedMutex);
    auto found = m_listed.find(uid);
    if (found != m_listed.end()) {
        m_listedBytes -= found->second.text->size();
        m_uses.erase(found->second.use);
        m_listed.erase(found);
    }
    m_listedBytes += text->size();
    m_uses.push_front(uid);
    m_listed[uid] = { version, std::move(text), m_uses.begin() };
    // The front entry is the one just added, and the size test spares it: a single answer above
    // the limit is still kept, alone.
    while (m_listedBytes > maxListedBytes && m_uses.size() > 1) {
        const auto oldest = m_listed.find(m_uses.back());
        m_listedBytes -= oldest->second.text->size();
        m_listed.erase(oldest);
        m_uses.pop_back();
    }
}

std::string LibraryApi::makeListText(std::int32_t uid)
{
    ListAnswer lists;
    // listing() passes the rows one by one and returns their count, so the lists are used only if
    // there was at least one.
    if (m_clips.listing(uid, [&lists](const ListedClip& clip) { lists.add(clip); }) > 0)
        return lists.text();
    FormAnswer answer;
    answer.add("resultMsg", "REQUEST_VALID");
    // A user without clips gets "0" in each list field rather than an empty value.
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
    // The row goes first, matched on owner, recid and video id; if nothing matches, the files are
    // left alone.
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

// Shared by both flag requests, which differ only in the parameter name and the ClipStore method
// passed as setter.
void LibraryApi::changeFlag(
    const http::Request& req, http::Response& res, const std::string& flagName, Setter setter)
{
    const auto vid = singleParam(req, "vid");
    const auto uid = parseId(singleParam(req, "uid").value_or(""));
    const auto on = parseFlag(singleParam(req, flagName).value_or(""));
    // !on means the flag did not parse; one that parsed as false passes and is handed to the
    // setter.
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
