#include "tui/layout/calendar.h"

#include <gtest/gtest.h>

namespace tui::layout {
namespace {

using namespace std::chrono;

TEST(Rfc3339, ReadsTimeStampsWithTheirOffsets) {
  const sys_seconds noon = sys_days{year{2024} / May / 1} + hours{12};
  struct Case {
    const char* text;
    std::optional<sys_seconds> instant;
  };
  const Case cases[] = {
      {"2024-05-01T12:00:00Z", noon},
      {"2024-05-01t12:00:00z", noon},
      {"2024-05-01T12:00:00.250Z", noon},
      {"2024-05-01T14:30:00+02:30", noon},
      {"2024-05-01T07:00:00-05:00", noon},
      {"2024-05-01T11:59:60Z", noon - seconds{1}},
      {"2024-02-29T00:00:00Z", sys_days{year{2024} / February / 29}},
      {"2023-02-29T00:00:00Z", std::nullopt},
      {"2024-05-01T24:00:00Z", std::nullopt},
      {"2024-05-01T12:00:00", std::nullopt},
      {"2024-05-01T12:00:00Zjunk", std::nullopt},
      {"2024-05-01T12:00:00.Z", std::nullopt},
      {"2024-5-01T12:00:00Z", std::nullopt},
      {"2024-05-01T12:00:00+2:00", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_rfc3339(c.text), c.instant) << c.text;
}

TEST(DayLabel, NamesDatesRelativeToToday) {
  const year_month_day today{year{2024}, May, day{8}};  // a Wednesday
  struct Case {
    year_month_day date;
    const char* label;
  };
  const Case cases[] = {
      {today, "Today"},
      {{year{2024}, May, day{7}}, "Yesterday"},
      {{year{2024}, May, day{6}}, "Monday"},
      {{year{2024}, May, day{2}}, "Thursday"},
      {{year{2024}, May, day{1}}, "1 May"},
      {{year{2024}, March, day{5}}, "5 March"},
      {{year{2023}, May, day{8}}, "8 May 2023"},
      {{year{2024}, May, day{9}}, "9 May"},
      {{year{2025}, January, day{1}}, "1 January 2025"},
  };
  for (const Case& c : cases) EXPECT_EQ(day_label(c.date, today), c.label);
}

TEST(LocalTime, AppliesTheOffsetOfTheInstant) {
  // A zone whose offset changes at an instant, like a switch to summer time.
  const sys_seconds change = sys_days{year{2024} / March / 31} + hours{1};
  const Calendar calendar{year_month_day{year{2024}, March, day{31}},
                          [change](sys_seconds at) { return at < change ? hours{1} : hours{2}; }};
  const LocalTime before = local_time(calendar, change - minutes{1});
  const LocalTime after = local_time(calendar, change);
  EXPECT_EQ(clock_time(before), "01:59");
  EXPECT_EQ(clock_time(after), "03:00");
  EXPECT_EQ(clock_time(local_time(calendar, sys_days{year{2024} / March / 30} + hours{23})),
            "00:00");
  EXPECT_EQ(local_time(calendar, sys_days{year{2024} / March / 30} + hours{23}).date,
            (year_month_day{year{2024}, March, day{31}}));
}

}  // namespace
}  // namespace tui::layout
