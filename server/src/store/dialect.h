#pragma once

#include "store/database.h"

namespace pelumo {

// What the two engines write differently, each engine's text in one place (dialect.cpp):
// the stores hold their SQL once and take the rest from here.
struct Dialect
{
    // An address compared whatever its letter case, against one bound value.
    const char* emailIs;
    // After a SELECT whose rows the transaction goes on to change.
    const char* forUpdate;
    // After a SELECT of rows to claim: rows another transaction holds are passed over.
    const char* skipLocked;
    // The database's clock, in milliseconds since the epoch: the same for every instance.
    const char* nowMillis;
    // Several instances share the database: what one changes, the others learn from it.
    bool shared;
};

[[nodiscard]] const Dialect& dialectOf(Engine engine);

} // namespace pelumo
