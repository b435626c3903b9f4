/*
 * Answers the requests that list a user's clips, delete one, or change one of its two flags. Each
 * handler parses its parameters first and answers malformed ones before it calls the clip store.
 * The changing handlers pass the user id along with the clip's id, and a false from the store
 * becomes a 404. Deletion takes the record out before the files, while both flag handlers run
 * through changeFlag.
 */
#include "libraryapi.h"

#include "accountstore.h"
#include "clipstore.h"
#include "forms.h"
#include "log.h"
#include "mediafiles.h"
#include "pacifictime.h"
#include "validation.h"

#include <charconv>

namespace pelumo {
namespace {

// The whole answer in one pass over one buffer: each field a list joined by ";" (none of
// the items can hold one: ids, numbers, our own date format and sizes), encoded as it goes.
std::string listAnswer(const std::vector<ListedClip>& clips)
{
    std::string out;
    // A guess at the final size, so that long lists seldom reallocate: 10 clips reserve 64 + 960 =
    // 1024 bytes. A longer answer still fits, because the string grows.
    out.reserve(64 + clips.size() * 96);
    out += "resultMsg=REQUEST_VALID";
    // Walks the clips in the same order for each field, so position i means the same clip in all
    // the lists. Clips with record ids 7 and 9 give "&videoids=7%3B9".
    const auto field = [&](std::string_view name, const auto& item) {
        out += '&';
        out += name;
        out += '=';
        for (std::size_t i = 0; i < clips.size(); ++i) {
            if (i > 0)
                out += "%3B";
            item(clips[i]);
        }
    };
    // Digits and a minus sign need no percent-encoding. A 64-bit value takes at most 20
    // characters, so the buffer holds any of them and the error code needs no check.
    const auto number = [&](std::int64_t value) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        out.append(digits, end);
    };
    field("videoids", [&](const ListedClip& clip) { number(clip.recid); });
    field("movieids", [&](const ListedClip& clip) { appendPercentEncoded(out, clip.vid); });
    field("cdates", [&](const ListedClip& clip) {
        appendPercentEncoded(out, pacificDisplayTime(clip.created));
    });
    field("vcount", [&](const ListedClip& clip) { number(clip.views); });
    field("thumbsize", [&](const ListedClip& clip) { appendPercentEncoded(out, clip.thumbsize); });
    field("orients", [&](const ListedClip& clip) { appendPercentEncoded(out, clip.orient); });
    return out;
}

} // namespace

LibraryApi::LibraryApi(AccountStore& accounts, ClipStore& clips, MediaFiles& files)
    : m_accounts(accounts)
    , m_clips(clips)
    , m_files(files)
{ }

void LibraryApi::list(const httplib::Request& req, httplib::Response& res)
{
    const auto uid = parseId(singleParam(req, "uid").value_or(""));
    if (!uid || !m_accounts.byId(*uid)) {
        sendForm(res, FormAnswer().add("resultMsg", "REQUEST_INVALID"));
        return;
    }
    const auto clips = m_clips.listing(*uid);
    // Without this branch listAnswer would send the six fields with empty values; a user with no
    // clips gets "0" in each instead.
    if (clips.empty()) {
        FormAnswer answer;
        answer.add("resultMsg", "REQUEST_VALID");
        for (const char* field :
            { "videoids", "movieids", "cdates", "vcount", "thumbsize", "orients" })
            answer.add(field, "0");
        sendForm(res, answer);
        return;
    }
    sendFormText(res, listAnswer(clips));
}

void LibraryApi::remove(const httplib::Request& req, httplib::Response& res)
{
    const auto uid = parseId(singleParam(req, "senderid").value_or(""));
    const auto recid = parseId(singleParam(req, "recid").value_or(""));
    const auto vid = singleParam(req, "videoid");
    // The video id goes on to the calls that remove files, so its form is checked before anything
    // uses it.
    if (!uid || !recid || !vid || !isVideoId(*vid)) {
        sendText(res, 400, "delete refused: malformed ids");
        return;
    }
    // The files are touched after the store has agreed, so a request naming another user's clip
    // leaves them alone. A stop between the two steps leaves files without a record, not a record
    // without files.
    if (!m_clips.removeOwned(*uid, *recid, *vid)) {
        sendText(res, 404, "no such clip of this user");
        return;
    }
    m_files.removeOutputs(*vid);
    m_files.removeOriginal(*vid);
    logLine("clip deleted vid=" + *vid + " uid=" + std::to_string(*uid));
    sendForm(res, FormAnswer().add("resultMsg", "DELETE_VALID"));
}

void LibraryApi::sendNotice(const httplib::Request& req, httplib::Response& res)
{
    changeFlag(req, res, "sendNotice", &ClipStore::setSendNotice);
}

void LibraryApi::makePublic(const httplib::Request& req, httplib::Response& res)
{
    changeFlag(req, res, "makePublic", &ClipStore::setPublic);
}

// The two callers differ in the name of the flag parameter and in the ClipStore member that stores
// it, which is called through the pointer.
void LibraryApi::changeFlag(
    const httplib::Request& req, httplib::Response& res, const std::string& flagName, Setter setter)
{
    const auto vid = singleParam(req, "vid");
    const auto uid = parseId(singleParam(req, "uid").value_or(""));
    const auto on = parseFlag(singleParam(req, flagName).value_or(""));
    // !on means that no flag could be read. A flag read as false passes this test and reaches the
    // setter as *on.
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
