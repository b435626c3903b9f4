/*
 * Answers account checks, log-ins and sign-ups from request parameters, as form-encoded outcome
 * words. A check needs only the uid and sends a text built once in the constructor. Log-in and
 * sign-up pass their password work through a bounded hash pool shared by both, and turn a refusal
 * by that pool into a 503. Log-in also reserves an attempt with the throttle before hashing and
 * reports to it how the attempt ended.
 */
#include "api/accountapi.h"

#include "front/forms.h"
#include "store/accountstore.h"
#include "support/log.h"
#include "support/validation.h"

#include <algorithm>
#include <sodium.h>
#include <thread>

namespace pelumo {
namespace {

// The hashes waiting or running hold at most half of the request threads, so the other
// endpoints always find one free.
std::size_t hashCapacity(int requestThreads)
{
    // Integer division rounds down, so 9 threads give 4; 1 thread would give 0, which the floor
    // raises to 1 so that hashing can run at all.
    return static_cast<std::size_t>(std::max(requestThreads / 2, 1));
}

// Two hashes at a time bound their memory at 128 MiB and leave cores for other requests.
std::size_t hashThreads(int requestThreads)
{
    // hardware_concurrency() may return 0 when unknown, which the clamp lifts to 1; 16 cores give
    // 8, cut to 2. The outer min keeps the result within hashCapacity(), so the unsigned
    // subtraction in the constructor cannot wrap.
    return std::min(std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 2),
        hashCapacity(requestThreads));
}

void sendBusy(http::Response& res)
{
    res.set_header("Retry-After", "1");
    sendText(res, 503, "busy, try again in a moment");
}

// The string libsodium writes holds the salt and the cost settings beside the hash, so verify()
// needs nothing else stored.
std::string hashPassword(const std::string& password)
{
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(),
            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return hash;
}

} // namespace

// m_valid is built from m_rectime and m_links, so both must stay declared before it in the class.
// The pool gets its running hashes first, then the waiting ones: 8 request threads on 4 cores give
// a capacity of 4, split into 2 running and 2 waiting.
AccountApi::AccountApi(AccountStore& accounts, LoginThrottle& throttle, const Links& links,
    int rectime, int requestThreads)
    : m_accounts(accounts)
    , m_links(links)
    , m_rectime(std::to_string(rectime))
    , m_valid(FormAnswer()
                  .add("resultMsg", "ACCT_VALID")
                  .add("rectime", m_rectime)
                  .add("viewerpage", m_links.viewerPage())
                  .text())
    , m_throttle(throttle)
    , m_hashing(
          hashThreads(requestThreads), hashCapacity(requestThreads) - hashThreads(requestThreads))
{ }

void AccountApi::check(const http::Request& req, http::Response& res)
{
    const auto uid = parseId(singleParam(req, "uid").value_or(""));
    if (!uid || !m_accounts.exists(*uid)) {
        sendForm(res, FormAnswer().add("resultMsg", "ACCT_INVALID"));
        return;
    }
    sendFormText(res, m_valid);
}

// On false nothing has been written to res, so the same request can still be given to check().
bool AccountApi::checkKnown(const http::Request& req, http::Response& res)
{
    const auto uid = parseId(singleParam(req, "uid").value_or(""));
    if (!uid || !m_accounts.known(*uid))
        return false;
    sendFormText(res, m_valid);
    return true;
}

void AccountApi::login(const http::Request& req, http::Response& res)
{
    const auto email = singleParam(req, "email");
    const auto password = singleParam(req, "passwd");
    const auto refuse = [&res] { sendForm(res, FormAnswer().add("resultMsg", "LOGIN_INVALID")); };
    // No account's address holds a NUL, and the engines keep no text with one.
    if (!email || !password || email->size() > maxEmailBytes || !isLoginPassword(*password)
        || email->find('\0') != std::string::npos) {
        refuse();
        return;
    }
    auto attempt = m_throttle.reserve(*email, req.remote_addr, LoginThrottle::Clock::now());
    // A throttled attempt gets the same words as a wrong password and never reaches the hash pool.
    if (!attempt) {
        logLine(LogLevel::Warning, LogCategory::Api,
            "login refused unseen: too many failures for one address from one client");
        refuse();
        return;
    }
    // The look-up runs with the hash, so a refusal as busy costs as little as it can.
    std::optional<Account> account;
    bool matches = false;
    // The job fills account and matches by reference, and they are read only once run() has
    // returned true. When it returns false, the attempt is reported neither as failed nor as
    // succeeded.
    if (!m_hashing.run(req.remote_addr, [&] {
            account = m_accounts.byEmail(*email);
            matches = verify(account ? &account->passwordHash : nullptr, *password);
        })) {
        sendBusy(res);
        return;
    }
    if (!matches) {
        attempt->failed(LoginThrottle::Clock::now());
        refuse();
        return;
    }
    // matches is true only if an account was found, which is why the answer below reads account
    // without testing it.
    attempt->succeeded();
    sendForm(res,
        FormAnswer()
            .add("resultMsg", "LOGIN_VALID")
            .add("uid", std::to_string(account->uid))
            .add("username", account->username)
            .add("rectime", m_rectime)
            .add("viewerpage", m_links.viewerPage()));
}

void AccountApi::signup(const http::Request& req, http::Response& res)
{
    const auto username = singleParam(req, "username");
    const auto email = singleParam(req, "email");
    const auto password = singleParam(req, "passwd");
    if (!username || !email || !password || !isDisplayName(*username) || !isEmailAddress(*email)
        || !isSignupPassword(*password)) {
        sendText(res, 400, "sign-up refused: check e-mail, user name and password");
        return;
    }
    // Cheap answer first; create() settles a race between two sign-ups for one address.
    if (m_accounts.byEmail(*email)) {
        sendForm(res, FormAnswer().add("resultMsg", "ACCT_EXISTS"));
        return;
    }
    std::string hash;
    // Hashing is done before create() acquires the database, so the slow step does not hold up a
    // transaction.
    if (!m_hashing.run(req.remote_addr, [&] { hash = hashPassword(*password); })) {
        sendBusy(res);
        return;
    }
    const auto uid = m_accounts.create(*email, *username, hash);
    // An empty uid means another sign-up took the address after the look-up above; the answer is
    // the same as for an address found there.
    if (!uid) {
        sendForm(res, FormAnswer().add("resultMsg", "ACCT_EXISTS"));
        return;
    }
    logLine(LogLevel::Info, LogCategory::Api, "account created uid=" + std::to_string(*uid));
    sendForm(res,
        FormAnswer()
            .add("resultMsg", "ACCT_CREATED")
            .add("uid", std::to_string(*uid))
            .add("username", *username)
            .add("rectime", m_rectime)
            .add("viewerpage", m_links.viewerPage()));
}

bool AccountApi::verify(const std::string* hash, const std::string& password)
{
    // Unknown addresses cost as much as known ones, so timing does not tell them apart.
    std::call_once(m_decoyOnce, [this] {
        // Made on the first call, whether or not that call needs it. If hashPassword() throws,
        // call_once leaves the flag unset and the next call tries again.
        unsigned char noise[16];
        randombytes_buf(noise, sizeof noise);
        m_decoyHash = hashPassword(std::string(reinterpret_cast<char*>(noise), sizeof noise));
    });
    const std::string& against = hash ? *hash : m_decoyHash;
    const bool matches
        = crypto_pwhash_str_verify(against.c_str(), password.data(), password.size()) == 0;
    // Without a stored hash the result is false, even should the password match the decoy.
    return hash && matches;
}

} // namespace pelumo
