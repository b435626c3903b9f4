#pragma once

#include "store/database.h"

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_set>

namespace pelumo {

struct Account
{
    std::int32_t uid = 0;
    std::string email;
    std::string username;
    std::string passwordHash;
};

// The accounts table. E-mail addresses are unique regardless of letter case. No account is
// ever deleted, so an id once found stays an account's for good.
class AccountStore
{
public:
    explicit AccountStore(Database& database);

    // The new account's random id, or nothing when the address is taken.
    [[nodiscard]] std::optional<std::int32_t> create(
        const std::string& email, const std::string& username, const std::string& passwordHash);
    [[nodiscard]] std::optional<Account> byEmail(const std::string& email);
    [[nodiscard]] std::optional<Account> byId(std::int32_t uid);
    // Whether an account has this id; asks the database only about ids not yet known.
    [[nodiscard]] bool exists(std::int32_t uid);
    // Whether this id is already known to be an account's, from memory alone; false may only
    // mean "not yet seen".
    [[nodiscard]] bool known(std::int32_t uid) const;

private:
    template <typename Key>
    [[nodiscard]] std::optional<Account> first(const std::string& where, const Key& key);

    Database& m_database;
    std::string m_emailIs;
    mutable std::shared_mutex m_knownMutex;
    std::unordered_set<std::int32_t> m_known;
};

} // namespace pelumo
