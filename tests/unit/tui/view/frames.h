#pragma once

// Frames drawn from App states for the view tests: the App comes from the App
// tests' helpers (started at kT0, Ready from kT0 + 2 s), the frame is drawn
// once everything has settled unless a test picks its instant.

#include <chrono>

#include "tui/view/view.h"
#include "unit/tui/app/app_test_support.h"
#include "unit/tui/view/screen_text.h"

namespace tui::view::testing {

using app::testing::kT0;
using namespace std::chrono_literals;

// The messages of the App tests are dated 2024-05-01.
inline constexpr std::chrono::year_month_day kToday{std::chrono::year{2024}, std::chrono::May,
                                                    std::chrono::day{1}};
// Every entrance and fade of a Ready App is over by then.
inline const anim::Instant kSettled = kT0 + 10s;

inline canvas::Buffer frame_of(app::App& app, std::uint16_t width, std::uint16_t height,
                               anim::Instant now = kSettled,
                               const layout::Calendar& calendar = fixed_calendar(kToday)) {
  canvas::Buffer buffer(width, height, kForeground, kBackground);
  draw(app, buffer, now, calendar);
  return buffer;
}

// Chats with the given names, user:1 onwards.
inline std::vector<models::ChatSummary> named_chats(std::initializer_list<const char*> names) {
  std::vector<models::ChatSummary> chats;
  int id = 1;
  for (const char* name : names) {
    chats.push_back(app::testing::chat("user:" + std::to_string(id++), name));
  }
  return chats;
}

}  // namespace tui::view::testing
