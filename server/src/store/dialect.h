#pragma once

#include "store/database.h"

namespace pelumo {

// What the two engines write differently, each engine's text in one place (dialect.cpp):
// the stores hold their SQL once and take the rest from here.
struct Dialect
{
    // An address compared whatever its letter case, against one bound value.
    const char* emailIs;
    // The database's clock, in milliseconds since the epoch: the same for every instance.
    const char* nowMillis;
    // Several instances share the database: what one changes, the others learn from it, and
    // rows are locked against them. One instance on a file is its only writer and locks none.
    bool shared;

    // After a SELECT whose rows the transaction goes on to change.
    [[nodiscard]] constexpr const char* forUpdate() const { return shared ? " FOR UPDATE" : ""; }
    // After a SELECT of rows to claim: rows another transaction holds are passed over.
    [[nodiscard]] constexpr const char* skipLocked() const
    {
        return shared ? " FOR UPDATE SKIP LOCKED" : "";
    }
};

[[nodiscard]] const Dialect& dialectOf(Engine engine);

} // namespace pelumo
