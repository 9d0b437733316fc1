/*
 * Turns a moment into a fixed 25-character text and back. Writing uses the machine's local time
 * and records its offset from UTC; reading checks the text's shape, then its digits, then the
 * ranges, and computes the moment from the text alone, so a later change of time zone does not
 * move it. Fractions of a second are not kept.
 */
#include "ui/purchase_stamp.h"

#include <cstdio>
#include <ctime>

namespace zk::PurchaseStamp {
namespace {

// Days from 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's days_from_civil).
long long daysFromCivil(int y, int m, int d) {
    // January and February count as the end of the year before, so the leap day comes last and
    // needs no special case. For 2000-03-01, era is 5 and doe is 0, giving 5 * 146097 - 719468 =
    // 11017 days.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<long long>(era) * 146097 + doe - 719468;
}

// Reads exactly n digits without checking the length of s, so the caller must have done that
// first.
bool digits(std::string_view s, size_t at, size_t n, int& out) {
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

}  // namespace

std::string format(Clock::time_point t) {
    const std::time_t secs = Clock::to_time_t(t);
    std::tm local{};
    localtime_r(&secs, &local);
    const long off = local.tm_gmtoff / 60;  // minutes east of UTC
    // The sign is printed apart from the size: an offset of -30 minutes has 0 whole hours, which
    // could not carry a minus.
    const int a = static_cast<int>((off < 0 ? -off : off) % (24 * 60));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, off < 0 ? '-' : '+',
                  a / 60, a % 60);
    return buf;
}

std::optional<Clock::time_point> parse(std::string_view s) {
    // YYYY-MM-DDTHH:MM:SS+HH:MM, nothing more and nothing less.
    if (s.size() != 25 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' ||
        (s[19] != '+' && s[19] != '-') || s[22] != ':')
        return std::nullopt;
    int y, mo, d, h, mi, se, oh, om;
    if (!digits(s, 0, 4, y) || !digits(s, 5, 2, mo) || !digits(s, 8, 2, d) || !digits(s, 11, 2, h) ||
        !digits(s, 14, 2, mi) || !digits(s, 17, 2, se) || !digits(s, 20, 2, oh) || !digits(s, 23, 2, om))
        return std::nullopt;
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || h > 23 || mi > 59 || se > 60 || oh > 18 || om > 59)
        return std::nullopt;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (mo == 2 && d == 29 && !leap) return std::nullopt;
    // Local time is ahead of UTC when the offset is positive, so the offset is subtracted: 21:15
    // at +01:00 is 20:15 UTC.
    const long long offset = (oh * 60LL + om) * 60 * (s[19] == '-' ? -1 : 1);
    const long long secs = daysFromCivil(y, mo, d) * 86400 + h * 3600LL + mi * 60LL + se - offset;
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(secs)));
}

}  // namespace zk::PurchaseStamp
