#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "models/requests.h"

// The time window of a read: which dates the arguments ask for, as Unix seconds.
namespace service {

// The latest date Telegram's 32-bit date fields can carry.
inline constexpr std::int64_t kLatestTelegramDate = 2147483647;
inline constexpr std::uint32_t kMaxReadDays = 36500;

// A half-open range of Unix seconds: `since` inclusive, `until` exclusive; 0 <= since < until
// <= kLatestTelegramDate once date_window has accepted it.
struct DateWindow {
  std::int64_t since = 0;
  std::int64_t until = 0;

  bool operator==(const DateWindow&) const = default;
};

// Unix seconds of `text`: a calendar date YYYY-MM-DD is midnight UTC of that day; an RFC 3339
// date and time with its offset (Z or ±HH:MM) is that instant, rounded up to the next whole
// second when it has a fraction. Anything else throws mtproto::Error "Expected RFC3339 with
// timezone, or YYYY-MM-DD in UTC" with the fault the parser met as its cause.
std::int64_t parse_date(std::string_view text);

// The window a request asks for at `now`: `until` as given or now (rounded up to a whole
// second); `since` as given, or `days` before `until`, or the beginning of time for a count or
// an unread read, or 30 days before `until`. Throws mtproto::Error for days together with
// since, days out of range, a date that does not parse, a window outside 1970..2038 or an
// empty one.
DateWindow date_window(const models::ReadChatRequest& request,
                       std::chrono::system_clock::time_point now);

}  // namespace service
