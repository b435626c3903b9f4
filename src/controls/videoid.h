#pragma once

#include <QString>

// floor(r × (max − min + 1)) + min for a fresh uniform real r in [0, 1).
[[nodiscard]] int getRandomRange(int min, int max);

// 8 characters, each drawn uniformly from "0123456789abcdefghijklmnopqrstuvwxyz".
// Names captured clips and uploads; nothing checks it against ids already in use.
[[nodiscard]] QString makeVideoId();
