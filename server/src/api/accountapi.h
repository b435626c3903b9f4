#pragma once

#include "api/links.h"
#include "front/http.h"
#include "store/loginthrottle.h"
#include "support/hashpool.h"

#include <mutex>
#include <string>

namespace pelumo {

class AccountStore;

// "/chk2/", "/login/" and "/signup2/". Every outcome word goes out with status 200; a sign-up
// that breaks the rules the app checks itself (a forged request) is refused with 400. When
// password hashing is saturated, log-in and sign-up answer 503 with Retry-After: the app takes
// any HTTP error for a service it cannot reach, which is what an overloaded one is.
class AccountApi
{
public:
    // requestThreads: the port's request threads, of which hashing may hold at most half.
    AccountApi(AccountStore& accounts, LoginThrottle& throttle, const Links& links, int rectime,
        int requestThreads);

    void check(const http::Request& req, http::Response& res);
    // check() for an account already known, from memory; false for any other request.
    [[nodiscard]] bool checkKnown(const http::Request& req, http::Response& res);
    void login(const http::Request& req, http::Response& res);
    void signup(const http::Request& req, http::Response& res);

private:
    [[nodiscard]] bool verify(const std::string* hash, const std::string& password);

    AccountStore& m_accounts;
    Links m_links;
    std::string m_rectime;
    // The answer of "/chk2/" for every account: the same words and links for all.
    std::string m_valid;
    LoginThrottle& m_throttle;
    std::once_flag m_decoyOnce;
    std::string m_decoyHash;
    // Last, so it stops (finishing queued hashes) before what they use goes.
    HashPool m_hashing;
};

} // namespace pelumo
