#pragma once
// The moment a ball was bought or given, as stored under the ball's label: local date and time
// with its offset from UTC, ISO 8601 (2026-12-23T21:15:00+01:00). One fixed form, whatever the
// locale or time zone, so a stamp written on one day reads back the same on any later one.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zk::PurchaseStamp {

using Clock = std::chrono::system_clock;

// The stamp of `t` in this machine's local time.
std::string format(Clock::time_point t);
// The moment a stamp names, or nothing when the text is not a stamp of that form.
std::optional<Clock::time_point> parse(std::string_view text);
// The stamp of now.
inline std::string now() { return format(Clock::now()); }

}  // namespace zk::PurchaseStamp
