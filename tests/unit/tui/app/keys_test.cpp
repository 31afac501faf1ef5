// Keys and mouse: quitting on every screen, the help overlay swallowing keys,
// selection moves and focus moves, chat pane scrolling, and clicks resolved
// against the rectangles the drawing left.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "app_test_support.h"
#include "tui/app/durations.h"

namespace tui::app::keys_test {

using namespace testing;
using ::testing::ElementsAre;
using Kind = input::KeyCode::Kind;

const Instant kNow = kT0 + 10s;

App on_screen(Screen::Kind kind) {
  App app = ready_app(numbered_chats(1, 3));
  app.screen.kind = kind;
  return app;
}

TEST(AppKeys, QuitKeysPerScreenAndFocus) {
  struct Case {
    const char* name;
    Screen::Kind screen;
    Focus focus;
    input::Event event;
    bool quits;
  };
  const Case cases[] = {
      {"ctrl-c loading", Screen::Kind::Loading, Focus::List, ctrl('c'), true},
      {"q loading", Screen::Kind::Loading, Focus::List, ch('q'), true},
      {"esc error", Screen::Kind::Error, Focus::List, plain(Kind::Esc), true},
      {"q signed out", Screen::Kind::NotSignedIn, Focus::List, ch('q'), true},
      {"q list", Screen::Kind::Ready, Focus::List, ch('q'), true},
      {"q pane", Screen::Kind::Ready, Focus::Pane, ch('q'), true},
      {"q typed into search", Screen::Kind::Ready, Focus::Search, ch('q'), false},
      {"ctrl-c search", Screen::Kind::Ready, Focus::Search, ctrl('c'), true},
      {"esc list", Screen::Kind::Ready, Focus::List, plain(Kind::Esc), false},
      {"alt-q list", Screen::Kind::Ready, Focus::List, key(input::KeyCode::alt('q')), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app = on_screen(c.screen);
    app.focus = c.focus;
    app.handle_event(c.event, kNow);
    EXPECT_EQ(app.quit, c.quits);
  }
}

TEST(AppKeys, HelpOverlaySwallowsKeysButNotCtrlC) {
  App app = ready_app(numbered_chats(1, 3));
  app.handle_event(ch('?'), kNow);
  ASSERT_EQ(app.help_opened_at, kNow);
  app.handle_event(input::Mouse{1, 2, input::MouseKind::WheelDown}, kNow);
  EXPECT_TRUE(app.help_opened_at) << "a wheel step neither closes nor scrolls";
  EXPECT_EQ(app.list.selected, 0u);
  app.handle_event(ch('j'), kNow);
  EXPECT_FALSE(app.help_opened_at);
  EXPECT_EQ(app.list.selected, 0u) << "the key only closed the overlay";

  app.handle_event(ch('?'), kNow);
  app.handle_event(ctrl('c'), kNow);
  EXPECT_TRUE(app.quit);
}

TEST(AppKeys, RetryReturnsToLoadingOnlyFromSignedOutAndError) {
  for (const auto kind : {Screen::Kind::NotSignedIn, Screen::Kind::Error}) {
    App app = on_screen(kind);
    app.handle_event(ch('r'), kNow);
    EXPECT_EQ(app.screen, Screen::loading());
    EXPECT_EQ(app.loading_since, kNow);
    EXPECT_EQ(effects_of<effect::Status>(app).size(), 1u);
  }
  App loading = on_screen(Screen::Kind::Loading);
  loading.handle_event(ch('r'), kNow);
  EXPECT_TRUE(loading.take_effects().empty());
}

TEST(AppKeys, SelectionMovesOnTheList) {
  struct Case {
    input::Event event;
    std::size_t from;
    std::size_t to;
  };
  // 30 rows, 10 visible.
  const Case cases[] = {
      {ch('j'), 3, 4},    {plain(Kind::Down), 29, 29},
      {ch('k'), 0, 0},    {plain(Kind::Up), 3, 2},
      {ch('g'), 12, 0},   {plain(Kind::End), 3, 29},
      {ctrl('d'), 3, 13}, {plain(Kind::PageDown), 25, 29},
      {ctrl('b'), 3, 0},  {plain(Kind::PageUp), 25, 15},
  };
  for (const Case& c : cases) {
    App app = ready_app(numbered_chats(1, 30));
    app.list.selected = c.from;
    app.handle_event(c.event, kNow);
    EXPECT_EQ(app.list.selected, c.to) << "from " << c.from;
    EXPECT_FLOAT_EQ(app.list.highlight.to(), static_cast<float>(c.to) * 4.0F);
  }
}

TEST(AppKeys, MovingNearTheEndAsksForMoreRows) {
  App app = ready_app(numbered_chats(1, 30), "30");
  app.list.selected = 16;
  app.handle_event(ch('j'), kNow);  // 17 + 12 < 30
  EXPECT_TRUE(app.take_effects().empty());
  app.handle_event(ch('j'), kNow);  // 18 + 12 >= 30
  EXPECT_EQ(only_load_chats(app).cursor, "30");
  app.handle_event(ch('j'), kNow);
  EXPECT_TRUE(app.take_effects().empty()) << "one page at a time";
}

TEST(AppKeys, FocusMoves) {
  App app = ready_app(numbered_chats(1, 3));
  app.handle_event(plain(Kind::Tab), kNow);
  EXPECT_EQ(app.focus, Focus::List) << "no chat is open";
  app.handle_event(ch('/'), kNow);
  EXPECT_EQ(app.focus, Focus::Search);
  app.handle_event(plain(Kind::Tab), kNow);
  EXPECT_EQ(app.focus, Focus::List);
  app.handle_event(plain(Kind::Enter), kNow);
  EXPECT_EQ(app.focus, Focus::Pane);
  app.pane_switched_at.reset();
  app.handle_event(ch('h'), kNow);
  EXPECT_EQ(app.focus, Focus::List);
  EXPECT_FALSE(app.pane_switched_at) << "the wide layout has no switch animation";

  app.wide = false;
  app.handle_event(plain(Kind::BackTab), kNow + 1s);
  EXPECT_EQ(app.focus, Focus::Pane);
  EXPECT_EQ(app.pane_switched_at, kNow + 1s);
  app.handle_event(plain(Kind::Esc), kNow + 2s);
  EXPECT_EQ(app.focus, Focus::List);
  EXPECT_EQ(app.pane_switched_at, kNow + 2s);

  app.handle_event(ch('/'), kNow);
  app.handle_event(plain(Kind::Enter), kNow + 3s);
  EXPECT_EQ(app.focus, Focus::Pane) << "Enter in the search box opens the selected chat";
}

TEST(AppKeys, PaneScrollingByLinePageAndToTheEnds) {
  struct Case {
    input::Event event;
    std::uint16_t page_lines;
    float expected;
  };
  const Case cases[] = {
      {ch('k'), 20, 41.0F},
      {plain(Kind::Down), 20, 39.0F},
      {plain(Kind::PageDown), 20, 22.0F},
      {plain(Kind::PageDown), 3, 39.0F},
      {ctrl('u'), 20, 58.0F},
      {ch(' '), 4, 38.0F},
      {ch('g'), 20, 100.0F},
      {plain(Kind::End), 20, 0.0F},
  };
  for (const Case& c : cases) {
    App app = ready_app(numbered_chats(1, 3));
    ChatView& view = open_with(app, 0, {1, 2}, kNow);
    view.max_scroll = 100.0F;
    view.page_lines = c.page_lines;
    app.scroll_by(40.0F, kNow);
    app.handle_event(c.event, kNow + 1s);
    EXPECT_FLOAT_EQ(view.scroll.to(), c.expected) << "page_lines " << c.page_lines;
    EXPECT_EQ(view.scrolled_at, kNow + 1s);
  }
}

TEST(AppKeys, ScrollingStaysWithinTheHistory) {
  App app = ready_app(numbered_chats(1, 3));
  ChatView& view = open_with(app, 0, {1, 2}, kNow);
  view.max_scroll = 5.0F;
  app.scroll_by(-3.0F, kNow);
  EXPECT_FLOAT_EQ(view.scroll.to(), 0.0F);
  EXPECT_EQ(view.scrolled_at, kNow) << "stamped even without a change";
  app.scroll_by(std::numeric_limits<float>::max(), kNow);
  EXPECT_FLOAT_EQ(view.scroll.to(), 5.0F);
}

TEST(AppKeys, RefreshAndReloadAskAgainUnlessInFlight) {
  App app = ready_app(numbered_chats(1, 3));
  app.handle_event(ch('r'), kNow);
  const effect::LoadChats refresh = only_load_chats(app);
  EXPECT_EQ(refresh.generation, 2u);
  EXPECT_FALSE(refresh.cursor);
  EXPECT_TRUE(app.list.replace_next);
  app.handle_event(ch('r'), kNow);
  EXPECT_TRUE(app.take_effects().empty());

  ChatView& view = open_with(app, 0, {1}, kNow);
  app.handle_event(ch('r'), kNow);
  EXPECT_EQ(effects_of<effect::LoadMessages>(app).size(), 1u);
  EXPECT_TRUE(view.loading);
  app.handle_event(ch('r'), kNow);
  EXPECT_TRUE(app.take_effects().empty());
}

// A layout like the drawing's: list on the left with three rows, the search
// box above it, the chat pane on the right with a jump pill inside it.
void lay_out(App& app) {
  app.search_rect = {0, 0, 30, 1};
  app.list_rect = {0, 1, 30, 20};
  app.pane_rect = {30, 0, 50, 21};
  app.row_hits = {{{0, 1, 30, 2}, 0}, {{0, 3, 30, 2}, 1}, {{0, 5, 30, 2}, 7}};
  app.jump_hit = canvas::Rect{60, 18, 10, 1};
}

input::Event click(std::uint16_t x, std::uint16_t y) {
  return input::Mouse{x, y, input::MouseKind::Click};
}

TEST(AppMouse, ClicksOpenChatsAndMoveTheFocus) {
  App app = ready_app(numbered_chats(1, 3));
  lay_out(app);
  app.handle_event(click(5, 0), kNow);
  EXPECT_EQ(app.focus, Focus::Search);
  app.handle_event(click(5, 4), kNow);
  EXPECT_EQ(app.open_key, "user:2");
  EXPECT_EQ(app.focus, Focus::Pane);
  app.handle_event(click(5, 15), kNow);
  EXPECT_EQ(app.focus, Focus::List);
  app.handle_event(click(40, 3), kNow);
  EXPECT_EQ(app.focus, Focus::Pane);
  app.handle_event(click(5, 6), kNow);
  EXPECT_EQ(app.list.selected, 2u) << "a row index past the end is clamped";
  EXPECT_EQ(app.open_key, "user:3");
}

TEST(AppMouse, JumpPillInsideThePaneScrollsToTheNewest) {
  App app = ready_app(numbered_chats(1, 3));
  ChatView& view = open_with(app, 0, {1, 2}, kNow);
  lay_out(app);
  view.max_scroll = 30.0F;
  app.scroll_by(30.0F, kNow);
  app.focus = Focus::List;
  app.handle_event(click(61, 18), kNow + 1s);
  EXPECT_FLOAT_EQ(view.scroll.to(), 0.0F);
  EXPECT_EQ(app.focus, Focus::List) << "the pill is not a click in the pane";
}

TEST(AppMouse, WheelScrollsThePaneOrMovesTheSelection) {
  App app = ready_app(numbered_chats(1, 20), "20");
  ChatView& view = open_with(app, 0, {1, 2}, kNow);
  lay_out(app);
  view.max_scroll = 30.0F;
  app.handle_event(input::Mouse{40, 5, input::MouseKind::WheelUp}, kNow);
  EXPECT_FLOAT_EQ(view.scroll.to(), 3.0F);
  app.handle_event(input::Mouse{40, 5, input::MouseKind::WheelDown}, kNow);
  EXPECT_FLOAT_EQ(view.scroll.to(), 0.0F);

  app.list.selected = 6;
  app.handle_event(input::Mouse{5, 10, input::MouseKind::WheelDown}, kNow);
  EXPECT_EQ(app.list.selected, 7u);
  EXPECT_TRUE(app.take_effects().empty()) << "7 + 12 < 20";
  app.handle_event(input::Mouse{5, 10, input::MouseKind::WheelDown}, kNow);
  EXPECT_EQ(only_load_chats(app).cursor, "20") << "8 + 12 >= 20: near the end";
  app.handle_event(input::Mouse{5, 10, input::MouseKind::WheelUp}, kNow);
  EXPECT_EQ(app.list.selected, 7u);
}

TEST(AppMouse, RectanglesAtTheEdgeOfTheCoordinateRange) {
  App app = ready_app(numbered_chats(1, 3));
  app.search_rect = {65530, 0, 100, 1};  // its end saturates at 65535
  app.handle_event(click(65534, 0), kNow);
  EXPECT_EQ(app.focus, Focus::Search);
  app.focus = Focus::List;
  app.handle_event(click(65535, 0), kNow);
  EXPECT_EQ(app.focus, Focus::List);
}

}  // namespace tui::app::keys_test
