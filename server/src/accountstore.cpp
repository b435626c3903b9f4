/*
 * Keeps user accounts in one SQL table and finds them by e-mail address or uid. Each public method
 * acquires the database for itself and holds it until it returns. Creation tests the address,
 * picks a uid and inserts inside one transaction, while both look-ups read the same four columns
 * into an Account.
 */
#include "accountstore.h"

#include "validation.h"

#include <ctime>

namespace pelumo {
namespace {

// Expects the columns in the order uid, email, username, pwhash; a SELECT that feeds it must keep
// that order.
Account readAccount(const Statement& row)
{
    return Account { static_cast<std::int32_t>(row.integer(0)), row.text(1), row.text(2),
        row.text(3) };
}

} // namespace

AccountStore::AccountStore(Database& database)
    : m_database(database)
{
    m_database.acquire()->exec("CREATE TABLE IF NOT EXISTS accounts ("
                               " uid INTEGER PRIMARY KEY,"
                               " email TEXT NOT NULL UNIQUE COLLATE NOCASE,"
                               " username TEXT NOT NULL,"
                               " pwhash TEXT NOT NULL,"
                               " created INTEGER NOT NULL)");
}

std::optional<std::int32_t> AccountStore::create(
    const std::string& email, const std::string& username, const std::string& passwordHash)
{
    auto db = m_database.acquire();
    Transaction transaction(*db);
    auto taken = db->prepare("SELECT 1 FROM accounts WHERE email = ?");
    if (taken.bind(email).step())
        return std::nullopt;
    std::int32_t uid = randomId();
    // Draws again until no row has the uid, since a duplicate would break the primary key.
    while (db->prepare("SELECT 1 FROM accounts WHERE uid = ?").bind(uid).step())
        uid = randomId();
    db->prepare("INSERT INTO accounts (uid, email, username, pwhash, created)"
                " VALUES (?, ?, ?, ?, ?)")
        .bind(uid, email, username, passwordHash, static_cast<std::int64_t>(std::time(nullptr)))
        .run();
    transaction.commit();
    return uid;
}

std::optional<Account> AccountStore::byEmail(const std::string& email)
{
    auto db = m_database.acquire();
    auto row = db->prepare("SELECT uid, email, username, pwhash FROM accounts WHERE email = ?");
    if (!row.bind(email).step())
        return std::nullopt;
    return readAccount(row);
}

std::optional<Account> AccountStore::byId(std::int32_t uid)
{
    auto db = m_database.acquire();
    auto row = db->prepare("SELECT uid, email, username, pwhash FROM accounts WHERE uid = ?");
    if (!row.bind(uid).step())
        return std::nullopt;
    return readAccount(row);
}

} // namespace pelumo
