// The frame: the order of drawing, the screen layout (top bar, separator,
// body, key hints), the top bar itself with the activity shimmer, and the
// fades of the Ready screen and of a pane switch.

#include <cmath>
#include <string>

#include "tui/app/durations.h"
#include "tui/layout/names.h"
#include "tui/splash/splash.h"
#include "tui/text/text.h"
#include "tui/view/frame_parts.h"
#include "tui/view/panes.h"
#include "tui/view/pieces.h"
#include "tui/view/view.h"

namespace tui::view {
namespace {

using anim::Instant;
using canvas::Rect;
using canvas::Rgb;
using canvas::Style;

constexpr long long kMinWidth = 40;
constexpr long long kMinHeight = 12;
// Wider terminals show the list and the chat side by side.
constexpr long long kNarrowMax = 83;
constexpr long long kListPercent = 32;
constexpr long long kListMin = 32;
constexpr long long kListMax = 46;

constexpr std::string_view kName = "vintorak";
constexpr Rgb kNameColours[] = {{0x2A, 0xAB, 0xEE}, {0x36, 0xA1, 0xF2}, {0x43, 0x98, 0xF6},
                                {0x4F, 0x8E, 0xF9}, {0x5C, 0x85, 0xFD}, {0x69, 0x7E, 0xFF},
                                {0x78, 0x7B, 0xFF}, {0x87, 0x77, 0xFF}};
// The signed-in user's block leaves this many columns to the rest of the bar.
constexpr long long kBarReserve = 20;

// The comet on the separator while requests are in flight: columns per
// second, and its length, which it also spends off the right edge.
constexpr float kCometSpeed = 85.0F;
constexpr int kCometLength = 26;

void draw_size_notice(canvas::Buffer& buffer) {
  const std::string notice = text::concat(
      {"Make the terminal at least ", std::to_string(kMinWidth), "×", std::to_string(kMinHeight)});
  const long long width = buffer.width();
  put_text(buffer, centred(0, width, text::str_width(notice)), buffer.height() / 2, notice, width,
           Style{palette::kSecondary});
}

void draw_profile(const auth::LoginStatus& profile, canvas::Buffer& buffer) {
  const long long width = buffer.width();
  const std::string name =
      text::truncate(layout::shown_name(profile.name.value_or(""), "Telegram"),
                     static_cast<std::size_t>(std::max((width - kBarReserve) / 2, 0LL)));
  const std::string handle =
      profile.username ? text::concat({"@", text::sanitize(*profile.username, true)}) : "";
  const auto name_width = static_cast<long long>(text::str_width(name));
  const auto handle_width = static_cast<long long>(text::str_width(handle));
  const long long block = profile.username ? name_width + handle_width + 4 : name_width + 2;
  if (block > width - kBarReserve) return;
  const long long start = width - (block + 2);
  put_text(buffer, start, 0, "● ", 2, Style{palette::kSignedIn});
  put_text(buffer, start + 2, 0, name, name_width, Style{palette::kText});
  if (profile.username) {
    put_text(buffer, start + 2 + name_width + 2, 0, handle, handle_width,
             Style{palette::kSecondary});
  }
}

void draw_top_bar(const app::App& app, canvas::Buffer& buffer) {
  buffer.fill_rect(Rect{0, 0, buffer.width(), 1}, palette::kBar);
  put_text(buffer, 2, 0, "➤", 1, Style{palette::kBrand, std::nullopt, true});
  for (std::size_t i = 0; i < kName.size(); ++i) {
    put_text(buffer, 4 + static_cast<long long>(i), 0, kName.substr(i, 1), 1,
             Style{kNameColours[i], std::nullopt, true});
  }
  if (app.profile) draw_profile(*app.profile, buffer);
}

void draw_separator(const app::App& app, canvas::Buffer& buffer, Instant now) {
  const long long width = buffer.width();
  put_text(buffer, 0, 1, text::repeat("▔", width), width, Style{palette::kSeparator});
  if (app.pending.empty()) return;
  const float head = std::fmod(anim::seconds_since(app.started_at, now) * kCometSpeed,
                               static_cast<float>(width + kCometLength));
  for (int i = 0; i < kCometLength; ++i) {
    const float at = head - static_cast<float>(i);
    if (at < 0.0F || at >= static_cast<float>(width)) continue;
    const float fall = 1.0F - static_cast<float>(i) / kCometLength;
    const float b = fall * fall;
    const auto channel = [b](float base, float rise) {
      return static_cast<std::uint8_t>(std::min(std::round(base + rise * b), 255.0F));
    };
    put_text(buffer, static_cast<long long>(std::floor(at)), 1, "▔", 1,
             Style{Rgb{channel(31, 69), channel(44, 137), channel(58, 181)}});
  }
}

void draw_body(app::App& app, canvas::Buffer& buffer, Rect body, Instant now,
               const layout::Calendar& calendar) {
  if (app.wide) {
    const long long list_width =
        std::clamp(static_cast<long long>(body.width) * kListPercent / 100, kListMin, kListMax);
    draw_chat_list(app, buffer, clipped_rect(body.x, body.y, list_width, body.height), now);
    draw_chat_pane(app, buffer,
                   clipped_rect(body.x + list_width, body.y, body.width - list_width, body.height),
                   now, calendar);
    return;
  }
  if (app.focus == app::Focus::Pane && app.open_key) {
    draw_chat_pane(app, buffer, body, now, calendar);
  } else {
    draw_chat_list(app, buffer, body, now);
  }
  if (app.pane_switched_at) {
    buffer.fade_rect(body, palette::kScreen,
                     anim::ease_out(anim::progress(*app.pane_switched_at, now, app::kPaneSwitch)));
  }
}

void forget_hit_areas(app::App& app) {
  app.row_hits.clear();
  app.list_rect = app.search_rect = app.pane_rect = Rect{};
  app.jump_hit.reset();
  app.back_hit.reset();
}

}  // namespace

void draw(app::App& app, canvas::Buffer& frame, Instant now, const layout::Calendar& calendar) {
  const Rect whole{0, 0, frame.width(), frame.height()};
  frame.fill_rect(whole, palette::kScreen);
  forget_hit_areas(app);
  if (frame.width() < kMinWidth || frame.height() < kMinHeight) {
    draw_size_notice(frame);
    return;
  }
  if (app.screen.kind != app::Screen::Kind::Ready) {
    splash::draw(app, frame, whole, now);
  } else {
    app.wide = frame.width() > kNarrowMax;
    draw_top_bar(app, frame);
    draw_separator(app, frame, now);
    draw_body(app, frame, Rect{0, 2, frame.width(), static_cast<std::uint16_t>(frame.height() - 3)},
              now, calendar);
    draw_key_hints(app, frame);
    draw_toasts(app, frame, now);
    if (app.ready_at) {
      frame.fade_rect(whole, palette::kScreen,
                      anim::ease_out(anim::progress(*app.ready_at, now, app::kReadyEntrance)));
    }
  }
  if (app.help_opened_at) draw_help(app, frame, now);
}

}  // namespace tui::view
