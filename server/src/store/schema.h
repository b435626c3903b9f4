#pragma once

#include "store/database.h"

namespace pelumo {

// The schema version this build writes; a version means the same steps on either engine.
[[nodiscard]] int schemaVersion();
// The database's own version: 0 for a new one or one from before versions were kept.
[[nodiscard]] int storedSchemaVersion(Connection& connection);

// Brings the database to upTo (default: this build's version), step by step, in one
// transaction that other instances starting at the same time wait for. Throws DatabaseError
// when the database is newer than this build.
void migrate(Connection& connection, int upTo = 0);

} // namespace pelumo
