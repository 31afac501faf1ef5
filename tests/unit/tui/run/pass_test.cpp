// The run loop's passes on a clock of the test's own: with nothing arriving,
// each pass runs at the wake-up time the one before asked for, as the loop's
// wait would end then. Fades that start after a still stretch get their
// frames, and once nothing moves the loop rests for the idle hour.

#include "tui/run/pass.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "tui/app/durations.h"
#include "tui/palette/palette.h"
#include "unit/tui/view/frames.h"

namespace tui::pass_test {
namespace {

using namespace std::chrono_literals;
using anim::Instant;
using app::App;
using canvas::Buffer;
using canvas::Rgb;
using view::testing::fixed_calendar;
using view::testing::kToday;

struct Pass {
  Instant at;
  Buffer frame;
};

// The passes from `now` on while no input or response arrives, up to the
// first after which the loop would sleep for the idle hour.
std::vector<Pass> passes_until_rest(App& app, Instant now, terminal::Size size) {
  const input::Decoder decoder;
  const layout::Calendar calendar = fixed_calendar(kToday);
  Buffer frame(size.width, size.height, view::kForeground, view::kBackground);
  std::vector<Pass> passes;
  // A bound far above any fade, so that a loop that never rests fails.
  for (int i = 0; i < 1000; ++i) {
    EXPECT_TRUE(run_pass(app, frame, size, now, calendar, [](std::vector<app::Effect>) {}));
    passes.push_back({now, frame});
    const Instant wake = wake_time(app, decoder, now);
    if (wake == now + kIdleWait) return passes;
    now = wake;
  }
  ADD_FAILURE() << "the loop never rests";
  return passes;
}

// The passes at or after `from`.
std::vector<Pass> since(const std::vector<Pass>& passes, Instant from) {
  std::vector<Pass> later;
  for (const Pass& pass : passes) {
    if (pass.at >= from) later.push_back(pass);
  }
  return later;
}

// The colour of the scrollbar in the chat pane's last column, if it shows.
std::optional<Rgb> scrollbar(const App& app, const Buffer& frame) {
  const canvas::Rect pane = app.pane_rect;
  const auto column = static_cast<std::uint16_t>(pane.x + pane.width - 1);
  for (std::uint16_t y = pane.y; y < pane.y + pane.height; ++y) {
    if (frame.cell(column, y)->symbol == "▐") return frame.cell(column, y)->fg;
  }
  return std::nullopt;
}

TEST(RunPass, AScrollbarFadesOutWithNoFurtherKeyAndTheLoopRests) {
  App app = app::testing::ready_app(app::testing::numbered_chats(1, 3));
  std::vector<std::int32_t> ids;
  for (int id = 1; id <= 60; ++id) ids.push_back(id);
  const Instant opened = app::testing::kT0 + 3s;
  app::testing::open_with(app, 0, ids, opened);
  const terminal::Size size{100, 24};
  const std::vector<Pass> opening = passes_until_rest(app, opened, size);
  ASSERT_FALSE(scrollbar(app, opening.back().frame));

  const Instant scrolled = opening.back().at + 5s;
  app.handle_event(app::testing::ch('k'), scrolled);
  const std::vector<Pass> passes = passes_until_rest(app, scrolled, size);

  const Rgb full = canvas::lerp_rgb(palette::kScreen, palette::kSecondary, 0.85F);
  EXPECT_EQ(scrollbar(app, passes.front().frame), full);
  // Nothing moves while the bar holds at full strength: no frame then, and
  // one that wakes for the start of the fade.
  const std::vector<Pass> fade = since(passes, scrolled + app::kScrollbarHold);
  ASSERT_GE(fade.size(), 2u);
  for (std::size_t i = 0; i < passes.size() - fade.size(); ++i) {
    EXPECT_LT(passes[i].at, scrolled + app::kChatScrolled + app::kAnimationFrame);
  }
  EXPECT_EQ(fade.front().at, scrolled + app::kScrollbarHold);
  EXPECT_EQ(scrollbar(app, fade.front().frame), full);
  for (std::size_t i = 1; i < fade.size(); ++i) {
    EXPECT_LE(fade[i].at - fade[i - 1].at, app::kAnimationFrame);
  }
  // The last frame, 1.3 s after the scroll, has no bar left; the loop rests.
  const Pass& last = passes.back();
  EXPECT_GE(last.at, scrolled + app::kScrollbarHold + app::kScrollbarFade);
  EXPECT_LT(last.at, scrolled + app::kScrollbarHold + app::kScrollbarFade + app::kAnimationFrame);
  EXPECT_FALSE(scrollbar(app, last.frame));
  EXPECT_TRUE(scrollbar(app, fade[fade.size() - 2].frame)) << "still fading just before";
}

TEST(RunPass, AToastFadesOutStepByStepAndTheLoopRests) {
  App app = app::testing::ready_app(view::testing::named_chats({"Alice"}));
  const Instant created = app::testing::kT0 + 5s;
  // Rests first, then the toast comes.
  (void)passes_until_rest(app, app::testing::kT0 + 2s, {60, 12});
  app.push_toast("Cannot reach Telegram", created);
  const std::vector<Pass> passes = passes_until_rest(app, created, {60, 12});

  // A cell inside the resting box, whose colour is the box's until its fade.
  const auto box_colour = [](const Pass& pass) { return pass.frame.cell(40, 9)->bg; };
  const Instant fade_start = created + app::kToastLifetime - app::kToastLeave;
  const std::vector<Pass> fade = since(passes, fade_start);
  ASSERT_GE(fade.size(), 2u);
  EXPECT_EQ(fade.front().at, fade_start) << "a frame wakes for the fade";
  EXPECT_EQ(box_colour(fade.front()), palette::kBox);
  EXPECT_EQ(since(passes, created + app::kToastEnter).size(), fade.size() + 1)
      << "one frame ends the slide-in; none until the fade";

  // The toast is gone at the first frame from 5.2 s on, and the loop rests.
  const Pass& last = fade.back();
  EXPECT_GE(last.at, created + app::kToastLifetime);
  EXPECT_TRUE(app.toasts.empty());
  const Rgb behind = box_colour(last);
  EXPECT_NE(behind, palette::kBox);

  // Between them the colour steps from the box towards what lies behind it,
  // a frame at most every 33 ms.
  std::vector<Rgb> steps;
  for (std::size_t i = 0; i + 1 < fade.size(); ++i) {
    EXPECT_LT(fade[i].at, created + app::kToastLifetime);
    EXPECT_LE(fade[i + 1].at - fade[i].at, app::kAnimationFrame);
    steps.push_back(box_colour(fade[i]));
  }
  ASSERT_GE(steps.size(), 10u);
  for (std::size_t i = 1; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(steps[i], steps[i - 1]);
    // Each channel moves monotonically from the box's value towards the one behind.
    EXPECT_LE(std::abs(steps[i].r - behind.r), std::abs(steps[i - 1].r - behind.r));
    EXPECT_LE(std::abs(steps[i].g - behind.g), std::abs(steps[i - 1].g - behind.g));
    EXPECT_LE(std::abs(steps[i].b - behind.b), std::abs(steps[i - 1].b - behind.b));
  }
}

}  // namespace
}  // namespace tui::pass_test
