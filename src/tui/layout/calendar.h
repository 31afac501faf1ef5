#pragma once

// Message dates as the chat shows them: read from their RFC 3339 text, put in
// the local time zone, and named relative to today ("Today", "Yesterday", a
// weekday, a date).

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tui::layout {

// Today's date and the local time zone: what the layout reads besides the
// messages and the width.
struct Calendar {
  std::chrono::year_month_day today;
  // Seconds east of UTC at an instant.
  std::function<std::chrono::seconds(std::chrono::sys_seconds)> utc_offset;

  // The system's time zone (the TZ variable or the system setting) at `now`.
  static Calendar local(std::chrono::system_clock::time_point now);
};

// A date and time of day in the local time zone.
struct LocalTime {
  std::chrono::year_month_day date;
  int hour = 0;
  int minute = 0;
  friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

// The instant of an RFC 3339 time stamp ("2024-05-01T12:00:00Z", with an
// optional fraction and a Z or a numeric offset); nothing when it does not
// read as one.
std::optional<std::chrono::sys_seconds> parse_rfc3339(std::string_view text);

LocalTime local_time(const Calendar& calendar, std::chrono::sys_seconds instant);

// "Today", "Yesterday", the English weekday within the last week, otherwise
// the day and month ("5 March"), with the year when it is not this year.
std::string day_label(std::chrono::year_month_day date, std::chrono::year_month_day today);

// "14:05".
std::string clock_time(const LocalTime& time);

}  // namespace tui::layout
