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
    std::vector<std::string> recids, vids, dates, views, sizes, orients;
    for (const auto& clip : clips) {
        recids.push_back(std::to_string(clip.recid));
        vids.push_back(clip.vid);
        dates.push_back(pacificDisplayTime(clip.created));
        views.push_back(std::to_string(clip.views));
        sizes.push_back(clip.thumbsize);
        orients.push_back(clip.orient);
    }
    sendForm(res,
        FormAnswer()
            .add("resultMsg", "REQUEST_VALID")
            .add("videoids", joinList(recids, ';'))
            .add("movieids", joinList(vids, ';'))
            .add("cdates", joinList(dates, ';'))
            .add("vcount", joinList(views, ';'))
            .add("thumbsize", joinList(sizes, ';'))
            .add("orients", joinList(orients, ';')));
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
