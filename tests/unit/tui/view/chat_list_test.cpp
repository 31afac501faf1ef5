#include <gtest/gtest.h>

#include <functional>

#include "tui/app/durations.h"
#include "tui/palette/palette.h"
#include "tui/view/panes.h"
#include "unit/tui/view/frames.h"

namespace tui::view {
namespace {

using app::App;
using canvas::Buffer;
using canvas::Rect;
using canvas::Rgb;
using namespace testing;

constexpr Rgb kSelected{0x2B, 0x52, 0x78};
constexpr Rgb kBadge{0x3E, 0x8B, 0xD2};

// The list pane alone, drawn into a buffer of its size. The first drawing
// moves the scroll target; the second, a second later, shows where it went.
Buffer list_of(App& app, std::uint16_t width, std::uint16_t height, anim::Instant now = kSettled) {
  Buffer buffer(width, height, kForeground, kBackground);
  draw_chat_list(app, buffer, Rect{0, 0, width, height}, now - 1s);
  buffer.reset(width, height, kForeground, kBackground);
  app.row_hits.clear();
  draw_chat_list(app, buffer, Rect{0, 0, width, height}, now);
  return buffer;
}

std::vector<models::ChatSummary> assorted_chats() {
  std::vector<models::ChatSummary> chats;
  for (int i = 1; i <= 40; ++i) {
    models::ChatSummary chat =
        app::testing::chat("user:" + std::to_string(i), "Chat " + std::to_string(i));
    chat.kind = i % 3 == 0 ? "group" : i % 3 == 1 ? "user" : "channel";
    if (i % 4 == 0) chat.username = "handle" + std::to_string(i);
    chats.push_back(chat);
  }
  chats[4].name = "A rather long chat name that does not fit";
  chats[5].unread_count = 12345;
  chats[6].unread_count = 9999;
  chats[7].unread_count = 3;
  chats[8].name = "🎉🎉 party";
  return chats;
}

TEST(ChatList, LongListWithBadgesAndASelection) {
  App app = app::testing::ready_app(assorted_chats(), "cursor");
  app::select_row(app.list, 7, kT0 + 3s);
  app.open_key = "user:6";
  const Buffer pane = list_of(app, 34, 16);
  EXPECT_SCREEN(pane, golden(R"(
  Chats                      40+
 ▐ / Search chats               ▌

  ▝▀▘  group
  ▟C▙  Chat 4
  ▝▀▘  @handle4
  ▟A▙  A rather long chat name…
  ▝▀▘  channel
  ▟C▙  Chat 6          ▐ 9999+ ▌
  ▝▀▘  group
  ▟C▙  Chat 7           ▐ 9999 ▌
  ▝▀▘  personal chat
▌ ▟C▙  Chat 8              ▐ 3 ▌
▌ ▝▀▘  channel · @handle8
  ▟P▙  🎉🎉 party
  ▝▀▘  group
)"));
  // The selected row, its name, badge, kind label and cursor bar.
  EXPECT_EQ(bg_at(pane, 10, 12), kSelected);
  EXPECT_EQ(fg_at(pane, 7, 12), palette::kWhite);
  EXPECT_TRUE(pane.cell(7, 12)->bold());
  EXPECT_EQ(fg_at(pane, 27, 12), kBadge);
  EXPECT_EQ(bg_at(pane, 29, 12), kBadge);
  EXPECT_EQ(fg_at(pane, 29, 12), palette::kWhite);
  EXPECT_TRUE(pane.cell(29, 12)->bold());
  EXPECT_EQ(fg_at(pane, 7, 13), (Rgb{172, 185, 197}));
  EXPECT_EQ(fg_at(pane, 0, 12), palette::kAccent);
  EXPECT_EQ(fg_at(pane, 0, 13), palette::kAccent);
  // user:8 takes the second avatar colours.
  EXPECT_EQ(fg_at(pane, 2, 12), (Rgb{0xFF, 0xCD, 0x6A}));
  EXPECT_EQ(bg_at(pane, 3, 12), (Rgb{0xFF, 0xCD, 0x6A}));
  EXPECT_EQ(fg_at(pane, 2, 13), (Rgb{0xFF, 0xA8, 0x5C}));
  // The open chat's row, a plain row and its name and label.
  EXPECT_EQ(bg_at(pane, 10, 8), (Rgb{0x20, 0x2B, 0x36}));
  EXPECT_EQ(bg_at(pane, 10, 4), palette::kPane);
  EXPECT_EQ(fg_at(pane, 7, 4), palette::kText);
  EXPECT_EQ(fg_at(pane, 7, 5), palette::kSecondary);
  EXPECT_EQ(fg_at(pane, 29, 0), palette::kFaint);

  EXPECT_EQ(app.list.visible_rows, 6u);
  ASSERT_EQ(app.row_hits.size(), 7u);
  // A row with only its second line inside still has its hit area.
  EXPECT_EQ(app.row_hits.front().rect, (Rect{0, 3, 34, 1}));
  EXPECT_EQ(app.row_hits.front().row, 2u);
  EXPECT_EQ(app.row_hits.back().rect, (Rect{0, 14, 34, 2}));
  EXPECT_EQ(app.row_hits.back().row, 8u);
}

TEST(ChatList, WithThePaneFocusedTheSelectionDims) {
  App app = app::testing::ready_app(named_chats({"Alice", "Bob"}));
  app.focus = app::Focus::Pane;
  const Buffer pane = list_of(app, 32, 12);
  EXPECT_EQ(fg_at(pane, 2, 0), palette::kSecondary);
  EXPECT_EQ(bg_at(pane, 10, 3), (Rgb{0x22, 0x3C, 0x55}));
  EXPECT_EQ(fg_at(pane, 0, 3), palette::kFaint);
}

TEST(ChatList, EmptyStates) {
  struct Case {
    const char* name;
    std::function<void(App&)> set_up;
    std::string title;
    std::string row5;
    Rgb colour;
  };
  const auto searching = [](App& app) {
    app.handle_event(app::testing::ch('/'), kT0 + 3s);
    app::testing::type(app, "zz", kT0 + 3s);
  };
  const Case cases[] = {
      {"an empty account", [](App&) {}, "  Chats                      0", "          No chats yet",
       palette::kSecondary},
      // The spinner turns every 80 ms from the start: at 10 s it shows its
      // sixth frame.
      {"a search waiting for its answer", searching, "  Chats                      ⠴",
       "     ⠴  Searching all chats", palette::kSecondary},
      {"a failed first page",
       [](App& app) {
         app.list.complete = false;
         app.list.error = "no network";
       },
       "  Chats                     0+", "Couldn't load chats · r to retry", palette::kError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app = app::testing::ready_app({});
    c.set_up(app);
    const Buffer pane = list_of(app, 32, 12);
    EXPECT_EQ(row_text(pane, 0), c.title);
    EXPECT_EQ(row_text(pane, 5), c.row5);
    EXPECT_EQ(row_text(pane, 2), "");
    const auto first = static_cast<std::uint16_t>(c.row5.find_first_not_of(' '));
    EXPECT_EQ(fg_at(pane, first, 5), c.colour);
    EXPECT_EQ(fg_at(pane, 29, 0), palette::kFaint);
  }
}

TEST(ChatList, ShowsASkeletonUntilTheFirstPageArrives) {
  // Right after start: nothing answered, nothing loading yet.
  App app(kT0, true);
  const Buffer pane = list_of(app, 32, 12, kT0 + 2s);
  EXPECT_SCREEN(pane, golden(R"(
  Chats                     0+
 ▐ / Search chats             ▌

  ▟ ▙
  ▝▀▘  ▀▀▀▀▀
  ▟ ▙
  ▝▀▘  ▀▀▀▀▀▀▀▀▀▀
  ▟ ▙
  ▝▀▘  ▀▀▀▀▀▀
  ▟ ▙
  ▝▀▘  ▀▀▀▀▀▀▀▀▀▀▀

)"));
  EXPECT_EQ(fg_at(pane, 2, 3), palette::kSkeleton);
  EXPECT_EQ(bg_at(pane, 3, 3), palette::kSkeleton);
  EXPECT_EQ(fg_at(pane, 30, 3), palette::kText);
}

TEST(ChatList, StatusLineBelowTheLastRow) {
  struct Case {
    const char* name;
    std::function<void(App&)> set_up;
    std::string status;
    Rgb colour;
  };
  const Case cases[] = {
      {"loading the next page", [](App& app) { app.load_chats(); }, "   ⠴  Loading chats",
       palette::kSecondary},
      {"a search that has not scanned yet",
       [](App& app) {
         app.list.query = "a";
         app.list.search_pending = true;
         app.list.scanned = 0;
       },
       "   ⠴  Searching all chats", palette::kSecondary},
      {"a search that has scanned",
       [](App& app) {
         app.list.query = "a";
         app.list.loading = true;
         app.list.scanned = 120;
       },
       "   ⠴  Searching · 120 scanned", palette::kSecondary},
      {"a failed page", [](App& app) { app.list.error = "timeout"; },
       "   Couldn't load more · r to retry", palette::kError},
      {"nothing to say", [](App&) {}, "", palette::kPane},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app = app::testing::ready_app(named_chats({"Alice", "Bob"}), "cursor");
    c.set_up(app);
    const Buffer pane = list_of(app, 40, 12);
    EXPECT_EQ(row_text(pane, 7), c.status);
    EXPECT_EQ(fg_at(pane, 3, 7), c.colour == palette::kPane ? palette::kText : c.colour);
  }
}

TEST(ChatList, KeepsTheSelectionTwoLinesInsideAndStopsAtTheEnd) {
  struct Case {
    std::size_t chats;
    std::size_t selected;
    std::string top_row;
    std::string bottom_row;
  };
  // 9 lines of rows in a 12-row pane.
  const Case cases[] = {
      // Three rows and the status line fit: no scrolling.
      {3, 2, " ▟C▙  Chat 1", ""},
      // The selected row's bottom stays two lines above the pane's bottom.
      {20, 5, " ▝▀▘  personal chat", " ▝▀▘  personal chat"},
      // The last row sits right above the status line, the pane's last line.
      {20, 19, " ▟C▙  Chat 17", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    App app = app::testing::ready_app(app::testing::numbered_chats(1, static_cast<int>(c.chats)));
    app::select_row(app.list, c.selected, kT0 + 3s);
    const Buffer pane = list_of(app, 32, 12);
    // From column 1: the cursor bar's column left out.
    EXPECT_EQ(row_text(pane, 3, 1), c.top_row);
    EXPECT_EQ(row_text(pane, 11, 1), c.bottom_row);
  }
}

TEST(ChatList, LongSearchTextShowsItsEndAndTheCaret) {
  App app = app::testing::ready_app(named_chats({"Alice"}));
  app.handle_event(app::testing::ch('/'), kT0 + 3s);
  const std::string query = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWX";
  app::testing::type(app, query, kT0 + 3s);
  Buffer pane = list_of(app, 32, 12);
  EXPECT_EQ(row_text(pane, 1), " ▐ / " + query.substr(query.size() - 23) + "▏ ▌");
  EXPECT_EQ(fg_at(pane, 28, 1), palette::kAccent);
  // The caret blinks with a 530 ms phase counted from the start.
  pane = list_of(app, 32, 12, kT0 + 10100ms);
  EXPECT_EQ(row_text(pane, 1), " ▐ / " + query.substr(query.size() - 23) + "  ▌");

  // Without the focus a short search reminds of Esc.
  app.focus = app::Focus::List;
  app.search = "al";
  pane = list_of(app, 32, 12);
  EXPECT_EQ(row_text(pane, 1), " ▐ / al" + std::string(18, ' ') + "Esc  ▌");
  EXPECT_EQ(fg_at(pane, 25, 1), palette::kFaint);
  EXPECT_EQ(fg_at(pane, 3, 1), palette::kSecondary);
}

TEST(ChatList, ClearedBadgesFadeOut) {
  std::vector<models::ChatSummary> chats = named_chats({"Alice"});
  App app = app::testing::ready_app(chats);
  app::ChatEntry& row = app.list.chats[0];
  row.badge_from = 4;
  row.badge_cleared_at = kT0 + 5s;
  // Halfway: the badge colour halfway between the row colour and blue.
  Buffer pane = list_of(app, 32, 12, kT0 + 5250ms);
  EXPECT_EQ(row_text(pane, 3).substr(row_text(pane, 3).size() - 9), "▐ 4 ▌");
  EXPECT_EQ(bg_at(pane, 27, 3), canvas::lerp_rgb(kSelected, kBadge, 0.5F));
  EXPECT_EQ(fg_at(pane, 27, 3), canvas::lerp_rgb(kSelected, palette::kWhite, 0.5F));
  pane = list_of(app, 32, 12, kT0 + 5500ms);
  EXPECT_EQ(row_text(pane, 3), "▌ ▟A▙  Alice");
}

TEST(ChatList, RowsSlideAndFadeIn) {
  App app = app::testing::ready_app(named_chats({"Alice", "Bob"}));
  app.list.chats[1].appear_at = kT0 + 9s;
  // Not started: four columns to the right and painted over with the pane.
  Buffer pane = list_of(app, 32, 12, kT0 + 9s);
  EXPECT_EQ(row_text(pane, 5), "      ▟B▙  Bob");
  EXPECT_EQ(fg_at(pane, 6, 5), palette::kPane);
  EXPECT_EQ(fg_at(pane, 11, 5), palette::kPane);
  // Halfway through 260 ms: e(0.5) = 0.875 of the way, shifted by round(0.5).
  pane = list_of(app, 32, 12, kT0 + 9130ms);
  EXPECT_EQ(row_text(pane, 5), "   ▟B▙  Bob");
  EXPECT_EQ(fg_at(pane, 8, 5), canvas::lerp_rgb(palette::kPane, palette::kText, 0.875F));
}

TEST(ChatList, CursorBarSlidesInHalfLines) {
  App app = app::testing::ready_app(named_chats({"Alice", "Bob"}));
  app.list.highlight = anim::Anim(app::kHighlightEasing, kT0 + 3s, 1.0F);
  const Buffer pane = list_of(app, 32, 12);
  // Half-lines 1 to 4 of the rows area: the lower half of line 0, all of
  // line 1, the upper half of line 2.
  EXPECT_EQ(pane.cell(0, 3)->symbol, "▖");
  EXPECT_EQ(pane.cell(0, 4)->symbol, "▌");
  EXPECT_EQ(pane.cell(0, 5)->symbol, "▘");
  EXPECT_EQ(pane.cell(0, 6)->symbol, " ");
}

TEST(ChatList, AChatWithAnEmptyNameIsADeletedAccount) {
  // Telegram sends a deleted account's name as present but empty.
  App app = app::testing::ready_app(named_chats({"", " "}));
  const Buffer pane = list_of(app, 32, 12);
  EXPECT_EQ(row_text(pane, 3), "▌ ▟•▙  Deleted account");
  EXPECT_EQ(row_text(pane, 5), "  ▟•▙  Deleted account");
}

TEST(ChatList, NamesAreSanitized) {
  std::vector<models::ChatSummary> chats = named_chats({"Evil\x1b[2J\u202eName\x07"});
  chats[0].username = "u\x1b]0;x\x07";
  App app = app::testing::ready_app(chats);
  const Buffer pane = list_of(app, 32, 12);
  EXPECT_EQ(row_text(pane, 3), "▌ ▟E▙  Evil[2JName");
  EXPECT_EQ(row_text(pane, 4), "▌ ▝▀▘  @u]0;x");
}

}  // namespace
}  // namespace tui::view
