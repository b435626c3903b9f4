/*
 * Parses text as a double, so that decimals and exponents count too, then folds the whole part
 * into 32 bits.
 */
#include "service/int32.h"

#include <cmath>

std::int32_t toInt32(const QString& text)
{
    const auto trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    // 4294967295 is below 2^32 and ends as -1; -4294967297 leaves -1, is lifted to 4294967295 and
    // ends as -1 too.
    const double wrapped = std::fmod(std::trunc(value), 4294967296.0);
    const auto bits = static_cast<std::uint32_t>(
        static_cast<std::int64_t>(wrapped < 0 ? wrapped + 4294967296.0 : wrapped));
    return static_cast<std::int32_t>(bits);
}

QString toInt32Text(const QString& text)
{
    return QString::number(toInt32(text));
}
