#include "store/dialect.h"

namespace pelumo {
namespace {

// One instance on a file: one writer at a time, so no two transactions meet on a row.
// Addresses compare through the column's NOCASE collation.
constexpr Dialect sqlite {
    .emailIs = "email = ?",
    .nowMillis = "CAST((julianday('now') - 2440587.5) * 86400000.0 AS INTEGER)",
    .shared = false,
};

// Instances side by side: rows are locked for the changes that follow their reads, and
// claims pass over what another holds. Addresses compare through the index on their lower
// case.
constexpr Dialect postgres {
    .emailIs = "lower(email) = lower(?)",
    .nowMillis = "CAST(EXTRACT(EPOCH FROM clock_timestamp()) * 1000 AS BIGINT)",
    .shared = true,
};

} // namespace

const Dialect& dialectOf(Engine engine)
{
    return engine == Engine::Sqlite ? sqlite : postgres;
}

} // namespace pelumo
