#include "service/reading/dates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>

#include "mtproto/error.h"

namespace service::dates_test {
namespace {

constexpr std::string_view kExpected = "Expected RFC3339 with timezone, or YYYY-MM-DD in UTC";

// The seconds of a date, or the text of its error.
std::variant<std::int64_t, std::string> parsed(std::string_view text) {
  try {
    return parse_date(text);
  } catch (const mtproto::Error& error) {
    return error.joined();
  }
}

std::string refused(std::string_view cause) {
  return std::string(kExpected) + ": " + std::string(cause);
}

TEST(ParseDate, CalendarDatesAndInstantsWithOffsets) {
  const struct {
    std::string_view text;
    std::variant<std::int64_t, std::string> expected;
  } cases[] = {
      {"2024-01-01", 1704067200},
      {"1970-01-01", 0},
      {"2024-02-29", 1709164800},
      {"2024-01-01T00:00:00Z", 1704067200},
      {"2024-01-01t00:00:00z", 1704067200},
      {"2024-01-01 00:00:00Z", 1704067200},
      // 08:00:00.5 UTC rounds up to the next whole second.
      {"2024-01-01T10:00:00.5+02:00", 1704096001},
      {"2024-01-01T10:00:00.000+02:00", 1704096000},
      {"2024-01-01T10:00:00.0000000001+02:00", 1704096001},
      {"2024-01-01T00:30:00-01:30", 1704074400},
      {"1969-12-31T23:59:59Z", -1},
      // A leap second is the start of the next minute.
      {"2016-12-31T23:59:60Z", 1483228800},
      {"2024-01-01T10:00:00", refused("missing time-zone offset")},
      {"2024-01-01T10:00:00.+01:00", refused("unexpected character at byte offset 20")},
      {"2024-01-01T10:00:00+0100", refused("unexpected character at byte offset 22")},
      {"2024-01-01T10:00:00Z ", refused("unexpected character at byte offset 20")},
      {"2024-01-01 ", refused("input ends too early")},
      {"2024-1-01", refused("unexpected character at byte offset 6")},
      {"24-01-01", refused("unexpected character at byte offset 2")},
      {"2023-02-29", refused("day out of range")},
      {"2024-13-01", refused("month out of range")},
      {"2024-01-01T24:00:00Z", refused("hour out of range")},
      {"2024-01-01T10:00:00+24:00", refused("offset hour out of range")},
      {"", refused("input ends too early")},
      {"yesterday", refused("unexpected character at byte offset 0")},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.text), c.expected) << c.text;
}

// Unix seconds as a system clock time.
std::chrono::system_clock::time_point at(std::int64_t seconds,
                                         std::chrono::milliseconds extra = {}) {
  return std::chrono::system_clock::time_point(std::chrono::seconds(seconds)) + extra;
}

std::variant<DateWindow, std::string> window_of(const models::ReadChatRequest& request,
                                                std::chrono::system_clock::time_point now) {
  try {
    return date_window(request, now);
  } catch (const mtproto::Error& error) {
    return error.joined();
  }
}

models::ReadChatRequest with(std::optional<std::uint64_t> count, bool unread,
                             std::optional<std::uint32_t> days,
                             std::optional<std::string> since = {},
                             std::optional<std::string> until = {}) {
  models::ReadChatRequest request;
  request.chat = "user:1";
  request.count = count;
  request.unread = unread;
  request.days = days;
  request.since = std::move(since);
  request.until = std::move(until);
  return request;
}

TEST(DateWindow, EachWayOfChoosingTheStartAndTheRefusals) {
  constexpr std::int64_t now = 1700000000;
  constexpr std::int64_t day = 86400;
  const struct {
    models::ReadChatRequest request;
    std::chrono::milliseconds fraction;
    std::variant<DateWindow, std::string> expected;
  } cases[] = {
      {with({}, false, {}), {}, DateWindow{now - 30 * day, now}},
      // A fraction of `now` rounds the end up.
      {with({}, false, {}), std::chrono::milliseconds(1), DateWindow{now + 1 - 30 * day, now + 1}},
      {with(100, false, {}), {}, DateWindow{0, now}},
      {with({}, true, {}), {}, DateWindow{0, now}},
      {with(100, true, 7), {}, DateWindow{now - 7 * day, now}},
      {with({}, false, 36500), {}, DateWindow{0, now}},
      {with({}, false, {}, "2023-11-01"), {}, DateWindow{1698796800, now}},
      {with({}, false, 2, {}, "2024-01-01"), {}, DateWindow{1704067200 - 2 * day, 1704067200}},
      {with({}, false, {}, {}, "1970-01-10"), {}, DateWindow{0, 9 * day}},
      {with({}, false, 1, "2023-11-01"), {}, "days and since cannot be combined"},
      {with({}, false, 0), {}, "days must be between 1 and 36500"},
      {with({}, false, 36501), {}, "days must be between 1 and 36500"},
      {with({}, false, {}, {}, "2039-01-01"),
       {},
       "Date range must fit Telegram's 1970..2038 timestamp range"},
      {with({}, false, {}, "1969-12-31"),
       {},
       "Date range must fit Telegram's 1970..2038 timestamp range"},
      {with({}, false, {}, "2024-01-01", "2024-01-01T00:00:00Z"), {}, "since must be before until"},
      {with({}, false, {}, "2024-01-02", "2024-01-01"), {}, "since must be before until"},
      {with({}, false, {}, "soon"), {}, refused("unexpected character at byte offset 0")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(window_of(c.request, at(now, c.fraction)), c.expected)
        << c.request.days.value_or(0) << " " << c.request.since.value_or("-") << " "
        << c.request.until.value_or("-");
  }
  // The largest date Telegram can carry is a valid end.
  EXPECT_EQ(window_of(with(1, false, {}), at(kLatestTelegramDate)),
            (std::variant<DateWindow, std::string>(DateWindow{0, kLatestTelegramDate})));
}

}  // namespace
}  // namespace service::dates_test
