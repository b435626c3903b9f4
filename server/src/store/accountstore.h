#pragma once

#include "store/database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pelumo {

struct Account
{
    std::int32_t uid = 0;
    std::string email;
    std::string username;
    std::string passwordHash;
};

// The accounts table. E-mail addresses are unique regardless of letter case.
class AccountStore
{
public:
    explicit AccountStore(Database& database);

    // The new account's random id, or nothing when the address is taken.
    [[nodiscard]] std::optional<std::int32_t> create(
        const std::string& email, const std::string& username, const std::string& passwordHash);
    [[nodiscard]] std::optional<Account> byEmail(const std::string& email);
    [[nodiscard]] std::optional<Account> byId(std::int32_t uid);

private:
    template <typename Key>
    [[nodiscard]] std::optional<Account> first(const std::string& where, const Key& key);

    Database& m_database;
    std::string m_emailIs;
};

} // namespace pelumo
