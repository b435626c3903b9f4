#pragma once

#include <QString>
#include <cstdint>

// A text read as a number and wrapped to a 32-bit signed integer: surrounding blanks
// are ignored, a fraction is cut off, values outside the range wrap modulo 2^32, and
// text that is not a number gives 0.
[[nodiscard]] std::int32_t toInt32(const QString& text);
[[nodiscard]] QString toInt32Text(const QString& text);
