/*
 * Converts between time_t and fixed-width text in the process's local time zone. Writing goes
 * through one strftime helper; reading checks the length and separators, cuts the digit fields out
 * by position and hands the numbers to makeLocal, which decides whether they name a real time.
 */
#include "platform/foundation/Date.h"

#include <cstdio>

namespace date {

namespace {

std::string formatWith(std::time_t t, const char* pattern)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[96];
    // strftime answers 0 when the text does not fit, giving an empty string; the Chinese form
    // needs 33 bytes for a four-digit year.
    std::size_t n = std::strftime(buf, sizeof buf, pattern, &tm);
    return std::string(buf, n);
}

// Reads exactly `width` digits at `pos`.
bool digits(std::string_view s, std::size_t pos, std::size_t width, int& out)
{
    if (pos + width > s.size())
        return false;
    out = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

std::optional<std::time_t> makeLocal(int year, int month, int day, int hour, int minute, int second)
{
    // Second 60 passes here and mktime carries it into the next minute, so 23:59:60 lands on
    // another day and is refused below.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 makes mktime work out whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    std::tm asked = tm;
    std::time_t t = std::mktime(&tm);
    // mktime answers -1 both for a failure and for the second before the epoch, which falls in
    // 1969 or 1970 depending on the time zone; in other years it can only be a failure.
    if (t == static_cast<std::time_t>(-1) && !(year == 1969 || year == 1970))
        return std::nullopt;
    // mktime normalises impossible days (30 February becomes 2 March): refuse those.
    if (tm.tm_mday != asked.tm_mday || tm.tm_mon != asked.tm_mon || tm.tm_year != asked.tm_year)
        return std::nullopt;
    return t;
}

}  // namespace

std::string formatStandard(std::time_t t) { return formatWith(t, "%Y-%m-%d %H:%M:%S"); }
std::string formatCompact(std::time_t t) { return formatWith(t, "%Y%m%d%H%M%S"); }
std::string formatChinese(std::time_t t) { return formatWith(t, "%Y年%m月%d日 %H时%M分%S秒"); }

std::optional<std::time_t> parseStandard(std::string_view s)
{
    int y, mo, d, h, mi, se;
    if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':')
        return std::nullopt;
    if (!digits(s, 0, 4, y) || !digits(s, 5, 2, mo) || !digits(s, 8, 2, d) || !digits(s, 11, 2, h) ||
        !digits(s, 14, 2, mi) || !digits(s, 17, 2, se))
        return std::nullopt;
    return makeLocal(y, mo, d, h, mi, se);
}

std::optional<std::time_t> parseCompact(std::string_view s)
{
    int y, mo, d, h, mi, se;
    if (s.size() != 14)
        return std::nullopt;
    if (!digits(s, 0, 4, y) || !digits(s, 4, 2, mo) || !digits(s, 6, 2, d) || !digits(s, 8, 2, h) ||
        !digits(s, 10, 2, mi) || !digits(s, 12, 2, se))
        return std::nullopt;
    return makeLocal(y, mo, d, h, mi, se);
}

}  // namespace date
