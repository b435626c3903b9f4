#include "support/pacifictime.h"

#include <charconv>
#include <chrono>

namespace pelumo {

std::string pacificDisplayTime(std::int64_t unixSeconds)
{
    using namespace std::chrono;
    const sys_seconds moment { seconds(unixSeconds) };
    const year y = year_month_day(floor<days>(moment)).year();
    // Daylight time runs from 2:00 PST on the second Sunday of March (10:00 UTC) to
    // 2:00 PDT on the first Sunday of November (09:00 UTC).
    const sys_seconds dstStart = sys_days(y / March / Sunday[2]) + hours(10);
    const sys_seconds dstEnd = sys_days(y / November / Sunday[1]) + hours(9);
    const bool daylight = moment >= dstStart && moment < dstEnd;
    const sys_seconds local = moment - hours(daylight ? 7 : 8);

    const sys_days day = floor<days>(local);
    const year_month_day date(day);
    const hh_mm_ss clock(local - day);
    static constexpr const char* months[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    const int hour = static_cast<int>(clock.hours().count());
    const int minute = static_cast<int>(clock.minutes().count());
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    // One buffer, no temporaries: the library listing formats a date per clip per request.
    std::string text;
    text.reserve(24);
    const auto number = [&text](int value) {
        char digits[12];
        text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    };
    text.append(months[static_cast<unsigned>(date.month()) - 1], 3);
    text += ' ';
    number(static_cast<int>(static_cast<unsigned>(date.day())));
    text += ", ";
    number(static_cast<int>(date.year()));
    text += ' ';
    number(hour12);
    text += ':';
    text += static_cast<char>('0' + minute / 10);
    text += static_cast<char>('0' + minute % 10);
    text += hour < 12 ? " AM" : " PM";
    return text;
}

} // namespace pelumo
