#include "tui/layout/calendar.h"

#include <time.h>

#include <array>
#include <cstdio>

namespace tui::layout {
namespace {

using namespace std::chrono;

constexpr std::array<const char*, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonths = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};

// Reads exactly `digits` decimal digits at `at`, advancing it.
std::optional<int> read_number(std::string_view text, std::size_t& at, std::size_t digits) {
  if (at + digits > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  at += digits;
  return value;
}

bool read_char(std::string_view text, std::size_t& at, std::string_view allowed) {
  if (at >= text.size() || allowed.find(text[at]) == std::string_view::npos) return false;
  ++at;
  return true;
}

// The offset east of UTC that ends a time stamp, in seconds.
std::optional<int> read_offset(std::string_view text, std::size_t& at) {
  if (read_char(text, at, "Zz")) return 0;
  if (at >= text.size()) return std::nullopt;
  const int sign = text[at] == '-' ? -1 : 1;
  if (!read_char(text, at, "+-")) return std::nullopt;
  const auto hours = read_number(text, at, 2);
  if (!hours || !read_char(text, at, ":")) return std::nullopt;
  const auto minutes = read_number(text, at, 2);
  if (!minutes || *hours > 23 || *minutes > 59) return std::nullopt;
  return sign * (*hours * 3600 + *minutes * 60);
}

std::chrono::seconds system_offset(sys_seconds instant) {
  const time_t t = static_cast<time_t>(instant.time_since_epoch().count());
  struct tm local {};
  if (::localtime_r(&t, &local) == nullptr) return std::chrono::seconds{0};
  return std::chrono::seconds{local.tm_gmtoff};
}

}  // namespace

Calendar Calendar::local(system_clock::time_point now) {
  const sys_seconds instant = floor<std::chrono::seconds>(now);
  const sys_seconds local_instant = instant + system_offset(instant);
  return Calendar{year_month_day{floor<days>(local_instant)}, &system_offset};
}

std::optional<sys_seconds> parse_rfc3339(std::string_view text) {
  std::size_t at = 0;
  const auto year = read_number(text, at, 4);
  if (!year || !read_char(text, at, "-")) return std::nullopt;
  const auto month = read_number(text, at, 2);
  if (!month || !read_char(text, at, "-")) return std::nullopt;
  const auto day = read_number(text, at, 2);
  if (!day || !read_char(text, at, "Tt ")) return std::nullopt;
  const auto hour = read_number(text, at, 2);
  if (!hour || !read_char(text, at, ":")) return std::nullopt;
  const auto minute = read_number(text, at, 2);
  if (!minute || !read_char(text, at, ":")) return std::nullopt;
  const auto second = read_number(text, at, 2);
  if (!second) return std::nullopt;
  if (read_char(text, at, ".")) {
    const std::size_t digits = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == digits) return std::nullopt;
  }
  const auto offset = read_offset(text, at);
  if (!offset || at != text.size()) return std::nullopt;

  const year_month_day date{std::chrono::year{*year},
                            std::chrono::month{static_cast<unsigned>(*month)},
                            std::chrono::day{static_cast<unsigned>(*day)}};
  // A leap second (60) is read as the last second of its minute.
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
  const auto time_of_day =
      hours{*hour} + minutes{*minute} + std::chrono::seconds{std::min(*second, 59)};
  return sys_days{date} + time_of_day - std::chrono::seconds{*offset};
}

LocalTime local_time(const Calendar& calendar, sys_seconds instant) {
  const sys_seconds local = instant + calendar.utc_offset(instant);
  const sys_days day = floor<days>(local);
  const hh_mm_ss time{local - day};
  return LocalTime{year_month_day{day}, static_cast<int>(time.hours().count()),
                   static_cast<int>(time.minutes().count())};
}

std::string day_label(year_month_day date, year_month_day today) {
  const auto ago = (sys_days{today} - sys_days{date}).count();
  if (ago == 0) return "Today";
  if (ago == 1) return "Yesterday";
  if (ago >= 2 && ago <= 6) return kWeekdays[weekday{sys_days{date}}.c_encoding()];
  char label[40];
  const unsigned day_number = static_cast<unsigned>(date.day());
  const char* month = kMonths[static_cast<unsigned>(date.month()) - 1];
  if (date.year() == today.year()) {
    std::snprintf(label, sizeof label, "%u %s", day_number, month);
  } else {
    std::snprintf(label, sizeof label, "%u %s %d", day_number, month,
                  static_cast<int>(date.year()));
  }
  return label;
}

std::string clock_time(const LocalTime& time) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", time.hour, time.minute);
  return text;
}

}  // namespace tui::layout
