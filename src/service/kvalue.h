#pragma once

#include <QString>

// The cache-busting `k` of a service request: a fresh random real in [0, 99999999),
// in the shortest decimal text that reads back as the same double.
[[nodiscard]] QString makeKValue();
[[nodiscard]] QString kValueText(double r);
