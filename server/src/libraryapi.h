#pragma once

#include <cstdint>
#include <httplib.h>
#include <string>

namespace pelumo {

class AccountStore;
class ClipStore;
class MediaFiles;

// "/getvids/", "/deletevids/" and the two per-clip notices. A user changes only their own
// clips: the user id must own the record named, or nothing happens and the answer is 404.
class LibraryApi
{
public:
    LibraryApi(AccountStore& accounts, ClipStore& clips, MediaFiles& files);

    void list(const httplib::Request& req, httplib::Response& res);
    void remove(const httplib::Request& req, httplib::Response& res);
    void sendNotice(const httplib::Request& req, httplib::Response& res);
    void makePublic(const httplib::Request& req, httplib::Response& res);

private:
    using Setter = bool (ClipStore::*)(std::int32_t, const std::string&, bool);
    void changeFlag(const httplib::Request& req, httplib::Response& res,
        const std::string& flagName, Setter setter);

    AccountStore& m_accounts;
    ClipStore& m_clips;
    MediaFiles& m_files;
};

} // namespace pelumo
