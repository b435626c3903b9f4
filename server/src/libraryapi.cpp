#include "libraryapi.h"

#include "accountstore.h"
#include "clipstore.h"
#include "forms.h"
#include "log.h"
#include "mediafiles.h"
#include "pacifictime.h"
#include "validation.h"

namespace pelumo {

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
    const auto clips = m_clips.forOwner(*uid);
    if (clips.empty()) {
        FormAnswer answer;
        answer.add("resultMsg", "REQUEST_VALID");
        for (const char* field :
            { "videoids", "movieids", "cdates", "vcount", "thumbsize", "orients" })
            answer.add(field, "0");
        sendForm(res, answer);
        return;
    }
    // None of these texts can hold ";": ids, numbers, our own date format and sizes.
    std::string recids, vids, dates, views, sizes, orients;
    for (const auto& clip : clips) {
        const char* separator = recids.empty() ? "" : ";";
        recids += separator + std::to_string(clip.recid);
        vids += separator + clip.vid;
        dates += separator + pacificDisplayTime(clip.created);
        views += separator + std::to_string(clip.views);
        sizes += separator + clip.thumbsize;
        orients += separator + clip.orient;
    }
    sendForm(res,
        FormAnswer()
            .add("resultMsg", "REQUEST_VALID")
            .add("videoids", recids)
            .add("movieids", vids)
            .add("cdates", dates)
            .add("vcount", views)
            .add("thumbsize", sizes)
            .add("orients", orients));
}

void LibraryApi::remove(const httplib::Request& req, httplib::Response& res)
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

void LibraryApi::changeFlag(
    const httplib::Request& req, httplib::Response& res, const std::string& flagName, Setter setter)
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
