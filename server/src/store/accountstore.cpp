/*
 * Creates accounts, looks them up by address or id, and remembers ids already seen so that
 * repeated checks need no query. Look-ups go through first() and creation through one writing
 * transaction, both inside Database::retrying(). Only exists() fills the set of known ids, which
 * threads share under m_knownMutex; an id made by create() enters it at its first exists().
 */
#include "store/accountstore.h"

#include "store/dialect.h"
#include "support/validation.h"

#include <ctime>

namespace pelumo {
namespace {

// Ids remembered at most (some 10 MiB); beyond, they are forgotten all at once and found again.
constexpr std::size_t maxKnown = 256 * 1024;

// Columns are read by position, so the order must match the SELECT in first(); text() copies, so
// the account outlives the row.
Account readAccount(const Statement& row)
{
    return Account { static_cast<std::int32_t>(row.integer(0)), row.text(1), row.text(2),
        row.text(3) };
}

} // namespace

AccountStore::AccountStore(Database& database)
    : m_database(database)
    , m_emailIs(dialectOf(database.engine()).emailIs)
{ }

std::optional<std::int32_t> AccountStore::create(
    const std::string& email, const std::string& username, const std::string& passwordHash)
{
    // This loop repeats the work for a ConstraintError, retrying() inside it for a RetryableError,
    // each up to 3 times: 9 runs at most.
    for (int attempt = 1;; ++attempt) {
        try {
            return m_database.retrying([&](Connection& db) -> std::optional<std::int32_t> {
                Transaction transaction(db);
                if (db.prepare("SELECT 1 FROM accounts WHERE " + m_emailIs).bind(email).step())
                    return std::nullopt;
                std::int32_t uid = randomId();
                while (db.prepare("SELECT 1 FROM accounts WHERE uid = ?").bind(uid).step())
                    uid = randomId();
                db.prepare("INSERT INTO accounts (uid, email, username, pwhash, created)"
                           " VALUES (?, ?, ?, ?, ?)")
                    .bind(uid, email, username, passwordHash,
                        static_cast<std::int64_t>(std::time(nullptr)))
                    .run();
                transaction.commit();
                return uid;
            });
        } catch (const ConstraintError&) {
            // Where writers do not wait for each other, another instance took the address
            // (or, rarely, the id) between the look-up and the insert; the next round tells.
            if (attempt == Database::attempts)
                throw;
        }
    }
}

std::optional<Account> AccountStore::byEmail(const std::string& email)
{
    return first("WHERE " + m_emailIs, email);
}

std::optional<Account> AccountStore::byId(std::int32_t uid)
{
    return first("WHERE uid = ?", uid);
}

bool AccountStore::exists(std::int32_t uid)
{
    if (known(uid))
        return true;
    const bool found = m_database.retrying([&](Connection& db) {
        return db.prepare("SELECT 1 FROM accounts WHERE uid = ?").bind(uid).step();
    });
    // Only a hit is remembered: an id that is free now may go to a later account, so a stored miss
    // could turn wrong.
    if (found) {
        const std::unique_lock lock(m_knownMutex);
        // The cap is tested before inserting: at 262144 ids the set is emptied and then holds this
        // one alone.
        if (m_known.size() >= maxKnown)
            m_known.clear();
        m_known.insert(uid);
    }
    return found;
}

bool AccountStore::known(std::int32_t uid) const
{
    const std::shared_lock lock(m_knownMutex);
    return m_known.contains(uid);
}

template <typename Key>
std::optional<Account> AccountStore::first(const std::string& where, const Key& key)
{
    return m_database.retrying([&](Connection& db) -> std::optional<Account> {
        auto row = db.prepare("SELECT uid, email, username, pwhash FROM accounts " + where);
        if (!row.bind(key).step())
            return std::nullopt;
        return readAccount(row);
    });
}

} // namespace pelumo
