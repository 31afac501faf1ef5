#include "service/reading/dates.h"

#include <algorithm>
#include <string>

#include "mtproto/error.h"

namespace service {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kDefaultWindowSeconds = 30 * kSecondsPerDay;

// Reads a date text from left to right; every fault is an mtproto::Error that says what was
// wrong and where, which parse_date shows as the cause.
class DateScanner {
 public:
  explicit DateScanner(std::string_view text) : text_(text) {}

  bool at_end() const { return position_ == text_.size(); }

  // Exactly `count` ASCII digits as a number from `low` to `high`, else `field` is out of range.
  int number(std::size_t count, int low, int high, std::string_view field) {
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) value = value * 10 + digit();
    if (value < low || value > high) fail(std::string(field) + " out of range");
    return value;
  }

  // Consumes the next character when it is one of `accepted`, and returns it; 0 otherwise.
  char accept(std::string_view accepted) {
    if (at_end() || accepted.find(text_[position_]) == std::string_view::npos) return 0;
    return text_[position_++];
  }

  void expect(std::string_view accepted) {
    if (accept(accepted) == 0) unexpected();
  }

  [[noreturn]] void unexpected() const {
    if (at_end()) fail("input ends too early");
    fail("unexpected character at byte offset " + std::to_string(position_));
  }

  [[noreturn]] static void fail(std::string description) {
    throw mtproto::Error(std::move(description));
  }

 private:
  int digit() {
    if (at_end() || text_[position_] < '0' || text_[position_] > '9') unexpected();
    return text_[position_++] - '0';
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

// Seconds from 1970-01-01T00:00:00Z to midnight of YYYY-MM-DD.
std::int64_t read_calendar_date(DateScanner& scanner) {
  const int year = scanner.number(4, 0, 9999, "year");
  scanner.expect("-");
  const int month = scanner.number(2, 1, 12, "month");
  scanner.expect("-");
  const int day = scanner.number(2, 1, 31, "day");
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok()) DateScanner::fail("day out of range");
  return std::chrono::sys_days(date).time_since_epoch().count() * kSecondsPerDay;
}

// The time of day after the date, with its offset: THH:MM:SS[.fraction](Z|±HH:MM). A leap
// second (60) counts as a fraction past second 59.
std::int64_t read_time_with_offset(DateScanner& scanner, std::int64_t midnight) {
  scanner.expect("Tt ");
  const int hour = scanner.number(2, 0, 23, "hour");
  scanner.expect(":");
  const int minute = scanner.number(2, 0, 59, "minute");
  scanner.expect(":");
  int second = scanner.number(2, 0, 60, "second");
  bool fraction = second == 60;
  if (fraction) second = 59;
  if (scanner.accept(".") != 0) {
    // Only whether the fraction is zero matters: it decides the rounding.
    fraction |= scanner.number(1, 0, 9, "fraction") != 0;
    while (const char digit = scanner.accept("0123456789")) fraction |= digit != '0';
  }
  if (scanner.at_end()) DateScanner::fail("missing time-zone offset");
  std::int64_t offset = 0;
  if (scanner.accept("Zz") == 0) {
    const char sign = scanner.accept("+-");
    if (sign == 0) scanner.unexpected();
    const int offset_hours = scanner.number(2, 0, 23, "offset hour");
    scanner.expect(":");
    const int offset_minutes = scanner.number(2, 0, 59, "offset minute");
    offset = (sign == '+' ? 1 : -1) * (offset_hours * 3600 + offset_minutes * 60);
  }
  const std::int64_t instant = midnight + hour * 3600 + minute * 60 + second - offset;
  return fraction ? instant + 1 : instant;
}

}  // namespace

std::int64_t parse_date(std::string_view text) {
  try {
    DateScanner scanner(text);
    const std::int64_t midnight = read_calendar_date(scanner);
    if (scanner.at_end()) return midnight;
    const std::int64_t instant = read_time_with_offset(scanner, midnight);
    if (!scanner.at_end()) scanner.unexpected();
    return instant;
  } catch (const mtproto::Error& fault) {
    throw fault.with_context("Expected RFC3339 with timezone, or YYYY-MM-DD in UTC");
  }
}

DateWindow date_window(const models::ReadChatRequest& request,
                       std::chrono::system_clock::time_point now) {
  if (request.days && request.since) throw mtproto::Error("days and since cannot be combined");
  DateWindow window;
  window.until = request.until
                     ? parse_date(*request.until)
                     : std::chrono::ceil<std::chrono::seconds>(now.time_since_epoch()).count();
  if (request.since) {
    window.since = parse_date(*request.since);
  } else if (request.days) {
    if (*request.days < 1 || *request.days > kMaxReadDays) {
      throw mtproto::Error("days must be between 1 and 36500");
    }
    if (__builtin_sub_overflow(window.until, std::int64_t{*request.days} * kSecondsPerDay,
                               &window.since)) {
      throw mtproto::Error("Date range overflow");
    }
    if (window.since < 0) window.since = 0;
  } else if (request.count || request.unread) {
    window.since = 0;
  } else {
    window.since = std::max<std::int64_t>(window.until - kDefaultWindowSeconds, 0);
  }
  if (window.since < 0 || window.until > kLatestTelegramDate) {
    throw mtproto::Error("Date range must fit Telegram's 1970..2038 timestamp range");
  }
  if (window.since >= window.until) throw mtproto::Error("since must be before until");
  return window;
}

}  // namespace service
