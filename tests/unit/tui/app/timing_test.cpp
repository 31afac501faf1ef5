// When the next frame is due: every 33 ms while something moves, every 80 ms
// while only a spinner turns, at the next timer or at the start of a fade
// otherwise, and never on an idle screen. Toasts merge, stay at most three,
// and expire.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "app_test_support.h"
#include "tui/app/durations.h"

namespace tui::app::timing_test {

using namespace testing;

// An idle Ready screen at kIdle: nothing in flight, nothing moving.
App idle_app() { return ready_app(numbered_chats(1, 3)); }

const Instant kIdle = kT0 + 60s;

TEST(AppWake, PerState) {
  struct Case {
    const char* name;
    std::function<void(App&)> arrange;
    std::optional<std::chrono::milliseconds> due;  // after kIdle
  };
  const Case cases[] = {
      {"idle", [](App&) {}, std::nullopt},
      {"loading screen", [](App& app) { app.screen = Screen::loading(); }, kAnimationFrame},
      {"request in flight", [](App& app) { app.next_request_id(); }, kAnimationFrame},
      {"list scrolling", [](App& app) { app.list.scroll.retarget(5.0F, kIdle - 100ms); },
       kAnimationFrame},
      {"selection just changed", [](App& app) { select_row(app.list, 1, kIdle - 169ms); },
       kAnimationFrame},
      {"selection changed a while ago", [](App& app) { select_row(app.list, 1, kIdle - 1s); },
       std::nullopt},
      {"row fading in", [](App& app) { app.list.chats[2].appear_at = kIdle - 259ms; },
       kAnimationFrame},
      {"badge just cleared", [](App& app) { app.list.chats[0].badge_cleared_at = kIdle - 499ms; },
       kAnimationFrame},
      {"help opening", [](App& app) { app.help_opened_at = kIdle - 179ms; }, kAnimationFrame},
      {"help open", [](App& app) { app.help_opened_at = kIdle - 180ms; }, std::nullopt},
      {"pane switching", [](App& app) { app.pane_switched_at = kIdle - 10ms; }, kAnimationFrame},
      {"list loading", [](App& app) { app.list.loading = true; }, kSpinnerFrame},
      {"search waiting", [](App& app) { app.list.search_pending = true; }, kSpinnerFrame},
      {"debounce due", [](App& app) { app.search_edited_at = kIdle - 300ms; }, 50ms},
      {"toast in its middle, due for its fade",
       [](App& app) {
         app.toasts.push_back({"x", kIdle - 1s, true});
       },
       3800ms},
      {"toast leaving",
       [](App& app) {
         app.toasts.push_back({"x", kIdle - 4800ms, true});
       },
       kAnimationFrame},
      {"pending screen",
       [](App& app) {
         app.loading_since = kIdle - 1s;
         app.pending_screen = Screen::not_signed_in();
       },
       200ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app = idle_app();
    c.arrange(app);
    const auto wake = app.next_wake(kIdle);
    if (c.due) {
      ASSERT_TRUE(wake);
      EXPECT_EQ(*wake - kIdle, *c.due);
    } else {
      EXPECT_FALSE(wake);
    }
  }
}

TEST(AppWake, OpenChatAnimatesThenRests) {
  App app = idle_app();
  ChatView& view = open_with(app, 0, {1, 2, 3}, kIdle);
  // Three highlights 26 ms apart, the last ending at 52 + 300 ms.
  EXPECT_EQ(app.next_wake(kIdle + 351ms), kIdle + 351ms + kAnimationFrame);
  EXPECT_EQ(app.next_wake(kIdle + 449ms), kIdle + 449ms + kAnimationFrame) << "just opened";
  EXPECT_FALSE(app.next_wake(kIdle + 450ms));
  view.loading_older = true;
  EXPECT_EQ(app.next_wake(kIdle + 1s), kIdle + 1s + kSpinnerFrame);
  view.loading_older = false;
  view.scrolled_at = kIdle + 2s;
  EXPECT_EQ(app.next_wake(kIdle + 2299ms), kIdle + 2299ms + kAnimationFrame);
  EXPECT_FALSE(app.next_wake(kIdle + 2300ms));
}

TEST(AppWake, AScrollbarWakesForItsFadeAndRestsOnceItIsGone) {
  App app = idle_app();
  ChatView& view = open_with(app, 0, {1, 2, 3}, kIdle);
  // As the drawing leaves it for a chat longer than its pane.
  view.max_scroll = 20.0F;
  const Instant scrolled = kIdle + 2s;
  view.scrolled_at = scrolled;
  EXPECT_EQ(app.next_wake(scrolled + 299ms), scrolled + 299ms + kAnimationFrame);
  EXPECT_EQ(app.next_wake(scrolled + 300ms), scrolled + kScrollbarHold) << "full strength";
  EXPECT_EQ(app.next_wake(scrolled + 600ms), scrolled + 600ms + kAnimationFrame) << "fading";
  EXPECT_EQ(app.next_wake(scrolled + 1299ms), scrolled + 1299ms + kAnimationFrame);
  EXPECT_FALSE(app.next_wake(scrolled + 1300ms)) << "gone";

  // A chat that fits in its pane has no scrollbar to fade.
  view.max_scroll = 0.0F;
  EXPECT_FALSE(app.next_wake(scrolled + 300ms));
  EXPECT_FALSE(app.next_wake(scrolled + 900ms));
}

TEST(AppWake, CaretBlinksFromTheStartInTheSearchBox) {
  // Ready from the start, so that nothing else moves early on.
  App app(kT0, true);
  app.take_effects();
  app.pending.clear();
  app.screen = Screen::ready();
  app.focus = Focus::Search;
  EXPECT_EQ(app.next_wake(kT0 + 1000ms), kT0 + 1060ms);
  EXPECT_EQ(app.next_wake(kT0 + 1060ms), kT0 + 1590ms);
  EXPECT_EQ(app.next_wake(kT0 - 5ms), kT0 - 5ms + kCaretBlink) << "a start after now";
}

TEST(AppWake, SplashMovesUntilOnePointFiveFiveSecondsAfterStart) {
  App app(kT0, true);
  app.take_effects();
  app.handle_response(response::Status{1, auth::LoginStatus{}}, kT0 + 1300ms);
  ASSERT_EQ(app.screen, Screen::not_signed_in());
  EXPECT_EQ(app.next_wake(kT0 + 1549ms), kT0 + 1549ms + kAnimationFrame);
  EXPECT_FALSE(app.next_wake(kT0 + 1550ms));
}

TEST(AppToasts, SameTextRefreshesAndAFourthDropsTheOldest) {
  App app = idle_app();
  app.push_toast("first", kIdle);
  app.push_toast("first", kIdle + 1s);
  ASSERT_EQ(app.toasts.size(), 1u);
  EXPECT_EQ(app.toasts[0].created, kIdle + 1s);
  app.push_toast("second", kIdle + 2s);
  app.push_toast("third\nline", kIdle + 3s);
  app.push_toast("fourth", kIdle + 4s);
  std::vector<std::string> texts;
  for (const Toast& toast : app.toasts) texts.push_back(toast.text);
  EXPECT_THAT(texts, ::testing::ElementsAre("second", "third line", "fourth"));
  EXPECT_TRUE(app.toasts[0].error);
  app.push_toast("second", kIdle + 5s);
  EXPECT_EQ(app.toasts.size(), 3u) << "only the newest toast is refreshed";
  EXPECT_EQ(app.toasts.back().text, "second");
}

TEST(AppToasts, WakeForTheirFadeAndExpireAtTheFirstTickAfterTheirLifetime) {
  App app = idle_app();
  app.push_toast("gone soon", kIdle);
  EXPECT_EQ(app.next_wake(kIdle + 239ms), kIdle + 239ms + kAnimationFrame) << "sliding in";
  EXPECT_EQ(app.next_wake(kIdle + 240ms), kIdle + 4800ms) << "resting until its fade";
  EXPECT_EQ(app.next_wake(kIdle + 4799ms), kIdle + 4800ms);
  EXPECT_EQ(app.next_wake(kIdle + 4800ms), kIdle + 4800ms + kAnimationFrame);
  EXPECT_EQ(app.next_wake(kIdle + 5190ms), kIdle + kToastLifetime) << "its end comes first";
  app.tick(kIdle + kToastLifetime - 1ms);
  EXPECT_EQ(app.toasts.size(), 1u);
  app.tick(kIdle + kToastLifetime);
  EXPECT_TRUE(app.toasts.empty());
  EXPECT_FALSE(app.next_wake(kIdle + kToastLifetime));
}

TEST(AppTick, DropsFinishedHighlightsOfTheOpenChat) {
  App app = idle_app();
  ChatView& view = open_with(app, 0, {1, 2}, kIdle);
  app.tick(kIdle + 300ms);
  EXPECT_THAT(view.highlights, ::testing::ElementsAre(::testing::Pair(1, kIdle + kMessageStagger)));
  app.tick(kIdle + 326ms);
  EXPECT_TRUE(view.highlights.empty());
}

TEST(AppAfterDraw, KeepsLoadingUntilTheListFillsTheScreen) {
  App app = ready_app(numbered_chats(1, 5), "5");
  app.list.visible_rows = 20;
  app.after_draw(kIdle);
  const effect::LoadChats load = only_load_chats(app);
  EXPECT_EQ(load.cursor, "5");
  app.after_draw(kIdle);
  EXPECT_TRUE(app.take_effects().empty()) << "one page at a time";
  app.handle_response(response::Chats{load.id, load.generation, chat_page(numbered_chats(6, 40))},
                      kIdle);
  app.after_draw(kIdle);
  EXPECT_TRUE(app.take_effects().empty()) << "complete";
}

}  // namespace tui::app::timing_test
