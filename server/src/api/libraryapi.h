#pragma once

#include "front/http.h"

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace pelumo {

class AccountStore;
class ClipStore;
class MediaStore;

// "/getvids/", "/deletevids/" and the two per-clip notices. A user changes only their own
// clips: the user id must own the record named, or nothing happens and the answer is 404.
class LibraryApi
{
public:
    LibraryApi(AccountStore& accounts, ClipStore& clips, MediaStore& files);

    void list(const http::Request& req, http::Response& res);
    // list() from memory: an owner already known whose answer was made at the clips' current
    // version, where this process knows that version; false for any other request.
    [[nodiscard]] bool listKnown(const http::Request& req, http::Response& res);
    void remove(const http::Request& req, http::Response& res);
    void sendNotice(const http::Request& req, http::Response& res);
    void makePublic(const http::Request& req, http::Response& res);

private:
    // The answer for uid, made anew only when the clips changed since it was last made.
    [[nodiscard]] std::shared_ptr<const std::string> listText(std::int32_t uid);
    [[nodiscard]] std::string makeListText(std::int32_t uid);
    // The answer kept for uid at this version; marks it the most recently used.
    [[nodiscard]] std::shared_ptr<const std::string> listed(
        std::int32_t uid, std::uint64_t version);
    void keep(std::int32_t uid, std::uint64_t version, std::shared_ptr<const std::string> text);

    using Setter = bool (ClipStore::*)(std::int32_t, const std::string&, bool);
    void changeFlag(
        const http::Request& req, http::Response& res, const std::string& flagName, Setter setter);

    AccountStore& m_accounts;
    ClipStore& m_clips;
    MediaStore& m_files;

    struct Listed
    {
        std::uint64_t version = 0;
        std::shared_ptr<const std::string> text;
        std::list<std::int32_t>::iterator use;
    };
    std::mutex m_listedMutex;
    std::unordered_map<std::int32_t, Listed> m_listed;
    // Owners of the answers kept, the most recently used first; and the answers' bytes.
    std::list<std::int32_t> m_uses;
    std::size_t m_listedBytes = 0;
};

} // namespace pelumo
