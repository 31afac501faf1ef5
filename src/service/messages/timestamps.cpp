#include "service/messages/timestamps.h"

#include <chrono>

namespace service {

namespace {

// Writes `value` as `width` decimal digits ending just before `end`.
void put_digits(char* end, unsigned value, int width) {
  for (int i = 0; i < width; ++i) {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

// Formatted by hand: a page of messages formats a time stamp or two per message, and a general
// formatter costs many times more than these few digits.
std::string rfc3339_utc(std::int32_t unix_seconds) {
  using namespace std::chrono;
  const sys_seconds instant{seconds{unix_seconds}};
  // Flooring (not truncating) keeps times before 1970 on the right day.
  const sys_days day = floor<days>(instant);
  const year_month_day date{day};
  const hh_mm_ss time{instant - day};
  std::string text = "0000-00-00T00:00:00Z";
  // A signed 32-bit time falls in the years 1901 to 2038: always four digits.
  put_digits(text.data() + 4, static_cast<unsigned>(static_cast<int>(date.year())), 4);
  put_digits(text.data() + 7, static_cast<unsigned>(date.month()), 2);
  put_digits(text.data() + 10, static_cast<unsigned>(date.day()), 2);
  put_digits(text.data() + 13, static_cast<unsigned>(time.hours().count()), 2);
  put_digits(text.data() + 16, static_cast<unsigned>(time.minutes().count()), 2);
  put_digits(text.data() + 19, static_cast<unsigned>(time.seconds().count()), 2);
  return text;
}

}  // namespace service
