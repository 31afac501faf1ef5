/*
 * Checks whole frames drawn by frame_of: golden text, cell colours and the rectangles the draw
 * records on App (list_rect, pane_rect, search_rect, back_hit, row_hits) across terminal sizes,
 * focus states, the help overlay and toasts. Animations are checked at fixed instants measured
 * from kT0. The last test feeds control and bidirectional characters through every user-supplied
 * string, then uses holds_control to check that no cell ends up holding one.
 */
#include <gtest/gtest.h>

#include "mtproto/utf8.h"
#include "tui/palette/palette.h"
#include "unit/tui/view/frames.h"

namespace tui::view {
namespace {

using app::App;
using canvas::Rgb;
using namespace testing;

// A document asset with only a kind and a file name, used to put a chosen name into message media.
models::MediaAsset layout_media(const std::string& name) {
  models::MediaAsset asset;
  asset.kind = "document";
  asset.file_name = name;
  return asset;
}

TEST(Frame, TooSmallTerminalsShowOnlyTheSizeNotice) {
  struct Case {
    std::uint16_t width, height;
    std::string notice_row;
  };
  // Each case breaks one of the limits, 40 columns or 12 rows. The notice goes on row height / 2,
  // centred: at 80 columns the 32-column notice starts at (80 − 32) / 2 = 24, at 39 at column 3.
  const Case cases[] = {
      {39, 40, "   Make the terminal at least 40×12"},
      {80, 11, std::string(24, ' ') + "Make the terminal at least 40×12"},
      // Wider than the terminal: from column 0, clipped.
      {20, 5, "Make the terminal at"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    App app = app::testing::ready_app(app::testing::numbered_chats(1, 3));
    // The help overlay is open, yet only the notice is drawn.
    app.help_opened_at = kT0 + 3s;
    const canvas::Buffer frame = frame_of(app, c.width, c.height);
    std::string expected;
    for (int y = 0; y < c.height; ++y) expected += (y == c.height / 2 ? c.notice_row : "") + "\n";
    EXPECT_SCREEN(frame, expected);
    const auto column = static_cast<std::uint16_t>(c.notice_row.find('M'));
    EXPECT_EQ(fg_at(frame, column, c.height / 2), palette::kSecondary);
    for (const canvas::Cell& cell : frame.cells()) EXPECT_EQ(cell.bg, palette::kScreen);
    // No row or list hit areas are recorded, so clicks on a too-small screen find nothing.
    EXPECT_TRUE(app.row_hits.empty());
    EXPECT_EQ(app.list_rect, canvas::Rect{});
  }
}

// With no chats, the list says so and the pane shows its no-chat screen.
TEST(Frame, EmptyAccount) {
  App app = app::testing::ready_app({});
  const canvas::Buffer frame = frame_of(app, 84, 18);
  EXPECT_SCREEN(frame, golden(R"(
  ➤ vintorak                                                                 ● Ada
▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔
  Chats                      0  ·         ·         ·         ·         ·         ·
 ▐ / Search chats             ▌


                                  ▀   ▀ ▀▀▀▀▀ ▀▄  ▀ ▀▀▀▀▀ ▄▀▀▀▄ ▀▀▀▀▄ ▄▀▀▀▄ ▀  ▄▀
          No chats yet            ▀▄ ▄▀   ▀   ▀ ▀▄▀   ▀   ▀   ▀ ▀▀▀▀  ▀▀▀▀▀ ▀▀▀▄
                                    ▀   ▀▀▀▀▀ ▀   ▀   ▀    ▀▀▀  ▀   ▀ ▀   ▀ ▀   ▀


                                     ·  Pick a chat on the left to read it.  ·
                                     Opening a chat marks its messages as read.

                                ·         ·         ·         ·         ·         ·


  ↑↓ select  Enter open  / search  r refresh  Tab chat  ? help  q quit
)"));
  // Top bar, list pane, chat pane, hint bar.
  EXPECT_EQ(bg_at(frame, 0, 0), palette::kBar);
  EXPECT_EQ(fg_at(frame, 2, 0), palette::kBrand);
  EXPECT_EQ(fg_at(frame, 4, 0), (Rgb{0x2A, 0xAB, 0xEE}));
  EXPECT_EQ(fg_at(frame, 11, 0), (Rgb{0x87, 0x77, 0xFF}));
  EXPECT_TRUE(frame.cell(11, 0)->bold());
  EXPECT_EQ(fg_at(frame, 77, 0), palette::kSignedIn);
  EXPECT_EQ(fg_at(frame, 0, 1), palette::kSeparator);
  EXPECT_EQ(fg_at(frame, 2, 2), palette::kText);
  EXPECT_EQ(fg_at(frame, 29, 2), palette::kFaint);
  EXPECT_EQ(bg_at(frame, 5, 3), palette::kBox);
  EXPECT_EQ(fg_at(frame, 5, 3), palette::kFaint);
  EXPECT_EQ(fg_at(frame, 10, 7), palette::kSecondary);
  EXPECT_EQ(bg_at(frame, 10, 7), palette::kPane);
  EXPECT_EQ(bg_at(frame, 40, 7), palette::kScreen);
  EXPECT_EQ(fg_at(frame, 32, 2), (Rgb{0x24, 0x34, 0x45}));
  EXPECT_EQ(fg_at(frame, 40, 11), palette::kSecondary);
  EXPECT_EQ(fg_at(frame, 37, 12), palette::kFaint);
  EXPECT_EQ(fg_at(frame, 2, 17), palette::kAccent);
  EXPECT_EQ(fg_at(frame, 5, 17), palette::kSecondary);
  EXPECT_EQ(bg_at(frame, 83, 17), palette::kBar);
  // At 84 columns the layout is wide. The list takes 32 columns and 15 rows from row 2 (the 18
  // rows less the two top rows and the hint bar), the pane the other 52, and the search box sits
  // one column inside the list.
  EXPECT_TRUE(app.wide);
  EXPECT_EQ(app.list_rect, (canvas::Rect{0, 2, 32, 15}));
  EXPECT_EQ(app.search_rect, (canvas::Rect{1, 3, 30, 1}));
  EXPECT_EQ(app.pane_rect, (canvas::Rect{32, 2, 52, 15}));
}

TEST(Frame, SearchWithNoMatch) {
  App app = app::testing::ready_app(named_chats({"Alice", "Bob"}));
  // The slash focuses the search. The typed query is sent on the tick a second later, as a
  // LoadChats effect.
  app.handle_event(app::testing::ch('/'), kT0 + 3s);
  app::testing::type(app, "zzz", kT0 + 3s);
  app.tick(kT0 + 4s);
  const app::effect::LoadChats search = app::testing::only_load_chats(app);
  // An empty page answers the search, which leaves the list showing the no-match message.
  app.handle_response(
      app::response::Chats{search.id, search.generation, app::testing::chat_page({})}, kT0 + 5s);
  const canvas::Buffer frame = frame_of(app, 84, 14);
  EXPECT_SCREEN(frame, golden(R"(
  ➤ vintorak                                                                 ● Ada
▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔
  Chats                      0  ·         ·         ·         ·         ·         ·
 ▐ / zzz▏                     ▌
                                  ▀   ▀ ▀▀▀▀▀ ▀▄  ▀ ▀▀▀▀▀ ▄▀▀▀▄ ▀▀▀▀▄ ▄▀▀▀▄ ▀  ▄▀
                                  ▀▄ ▄▀   ▀   ▀ ▀▄▀   ▀   ▀   ▀ ▀▀▀▀  ▀▀▀▀▀ ▀▀▀▄
                                    ▀   ▀▀▀▀▀ ▀   ▀   ▀    ▀▀▀  ▀   ▀ ▀   ▀ ▀   ▀
      No chats match “zzz”
                                ·         ·         ·         ·         ·         ·
                                        Pick a chat on the left to read it.
                                     Opening a chat marks its messages as read.
                                     ·         ·         ·         ·         ·

  Enter open  ↑↓ select  Esc clear  Ctrl+U erase
)"));
  // The focused box has its own background, and the cursor bar after the query is in the accent
  // colour.
  EXPECT_EQ(bg_at(frame, 5, 3), palette::kBoxFocused);
  EXPECT_EQ(fg_at(frame, 3, 3), palette::kAccent);
  EXPECT_EQ(fg_at(frame, 5, 3), palette::kText);
  EXPECT_EQ(fg_at(frame, 8, 3), palette::kAccent);
  EXPECT_EQ(fg_at(frame, 6, 7), palette::kSecondary);
}

TEST(Frame, HelpOverlayOnTheSmallestTerminal) {
  App app = app::testing::ready_app(named_chats({"Alice", "Bob"}));
  app.help_opened_at = kT0 + 3s;
  // 40 × 12 is the smallest full frame; the help box's lines are cut at its right border.
  const canvas::Buffer frame = frame_of(app, 40, 12);
  EXPECT_SCREEN(frame, golden(R"(
  ➤ vintorak                     ● Ada
▔▔╭── Keys ──────────────────────────╮▔▔
  │                                  │
 ▐│  ↑ ↓  j k       move through cha │▌
  │  Enter  →       open the selecte │
▌ │  /              search chats by  │
▌ │  Tab            switch between t │
  │  PgUp PgDn      page up / down   │
  │  g  G           jump to the top  │
  │  Opening a chat sends read recei │
  ╰──────────────────────────────────╯
  ↑↓ select  Enter open  / search
)"));
  EXPECT_EQ(fg_at(frame, 2, 1), palette::kHelpBorder);
  EXPECT_EQ(fg_at(frame, 6, 1), palette::kAccent);
  EXPECT_TRUE(frame.cell(6, 1)->bold());
  EXPECT_EQ(bg_at(frame, 10, 5), palette::kPane);
  EXPECT_EQ(fg_at(frame, 5, 3), palette::kAccent);
  EXPECT_EQ(fg_at(frame, 20, 3), palette::kText);
  EXPECT_EQ(fg_at(frame, 5, 9), palette::kFaint);
  // Behind the box the screen keeps 45 % of its colour: the bar and the
  // selected row move towards the screen background.
  EXPECT_EQ(bg_at(frame, 0, 0), (Rgb{17, 25, 36}));
  EXPECT_EQ(bg_at(frame, 0, 5), (Rgb{27, 49, 72}));
}

TEST(Frame, HelpOverlay) {
  App app = app::testing::ready_app(named_chats({"Alice", "Bob"}));
  app.help_opened_at = kT0 + 3s;
  const canvas::Buffer frame = frame_of(app, 84, 24);
  EXPECT_SCREEN(frame, golden(R"(
  ➤ vintorak                                                                 ● Ada
▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔
  Chats                      2  ·         ·         ·         ·         ·         ·
 ▐ / Search ╭── Keys ──────────────────────────────────────────────────╮
            │                                                          │
▌ ▟A▙  Alice│  ↑ ↓  j k       move through chats, scroll a chat        │     ·
▌ ▝▀▘  perso│  Enter  →       open the selected chat                   │
  ▟B▙  Bob  │  /              search chats by name or @username        │
  ▝▀▘  perso│  Tab            switch between the list and the chat     │
            │  PgUp PgDn      page up / down                           │▀▀▄ ▀  ▄▀
            │  g  G           jump to the top / bottom                 │▀▀▀ ▀▀▀▄
            │  r              refresh the list or the open chat        │  ▀ ▀   ▀
            │  Esc            back to the list, clear the search       │
            │  ?              this help                                │
            │  q  Ctrl+C      quit                                     │it.       ·
            │  mouse          click to open, wheel to scroll           │s read.
            │                                                          │
            │                                                          │     ·
            │  Opening a chat sends read receipts, as in Telegram.     │
            ╰──────────────────────────────────────────────────────────╯
                                ·         ·         ·         ·         ·         ·


  ↑↓ select  Enter open  / search  r refresh  Tab chat  ? help  q quit
)"));
}

TEST(Frame, NarrowLayoutShowsOnePane) {
  App app = app::testing::ready_app(named_chats({"Alice", "Bob"}));
  // This open_with takes message ids and opens the second row.
  app::testing::open_with(app, 1, {1, 2, 3}, kT0 + 3s);
  app.true_color = false;
  // 60 columns is narrow, so only the pane is drawn, under a header with a back arrow.
  const canvas::Buffer frame = frame_of(app, 60, 16);
  EXPECT_SCREEN(frame, golden(R"(
  ➤ vintorak                                         ● Ada
▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔
 ‹ ▟U▙  user:2
   ▝▀▘  personal chat                           3 messages
▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔
 ▗▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▖
  message 1  12:00
 ▝▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▘
 ▗▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▖
  message 2  12:00
 ▝▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▘
 ▗▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▖
  message 3  12:00
 ▝▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▘

  ↑↓ scroll  PgUp/PgDn page  g/G top/bottom  r refresh
)"));
  EXPECT_FALSE(app.wide);
  // The back arrow's hit area starts on row 2, below the top bar.
  EXPECT_EQ(app.back_hit, (canvas::Rect{0, 2, 3, 2}));
  EXPECT_EQ(app.list_rect, canvas::Rect{});
  // 13 rows: the 16 rows less the two top rows and the hint bar.
  EXPECT_EQ(app.pane_rect, (canvas::Rect{0, 2, 60, 13}));

  // Back on the list the list takes the whole body.
  app.handle_event(app::testing::plain(input::KeyCode::Kind::Esc), kT0 + 11s);
  const canvas::Buffer list = frame_of(app, 60, 16, kT0 + 12s);
  EXPECT_EQ(row_text(list, 5), "  ▟A▙  Alice");
  EXPECT_EQ(app.list_rect, (canvas::Rect{0, 2, 60, 13}));
  EXPECT_EQ(app.pane_rect, canvas::Rect{});
  EXPECT_FALSE(app.back_hit);

  // While the panes switch the body fades in.
  const canvas::Buffer switching = frame_of(app, 60, 16, kT0 + 11s);
  for (std::uint16_t y = 2; y < 15; ++y) {
    for (std::uint16_t x = 0; x < 60; ++x) EXPECT_EQ(bg_at(switching, x, y), palette::kScreen);
  }
  EXPECT_EQ(bg_at(switching, 0, 0), palette::kBar);
}

TEST(Frame, WideLayoutWidths) {
  struct Case {
    std::uint16_t width;
    bool wide;
    std::uint16_t list;
  };
  // Below 84 columns the list takes the whole width. From 84 it is 32 columns up to 103, 33 at
  // 104, and 46 at 144 and beyond.
  const Case cases[] = {{40, false, 40}, {83, false, 83}, {84, true, 32}, {103, true, 32},
                        {104, true, 33}, {144, true, 46}, {300, true, 46}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    App app = app::testing::ready_app(named_chats({"Alice"}));
    (void)frame_of(app, c.width, 12);
    EXPECT_EQ(app.wide, c.wide);
    // At 40 × 12 the body is 9 rows.
    EXPECT_EQ(app.list_rect, (canvas::Rect{0, 2, c.list, 9}));
    EXPECT_EQ(app.pane_rect,
              c.wide ? (canvas::Rect{c.list, 2, static_cast<std::uint16_t>(c.width - c.list), 9})
                     : canvas::Rect{});
  }
}

TEST(Frame, SignedInUserAtTheRightOfTheTopBar) {
  struct Case {
    std::optional<std::string> name;
    std::optional<std::string> username;
    std::uint16_t width;
    std::string bar;
  };
  // The brand takes 12 columns, so at(column, block) pads with column − 12 spaces to place the
  // block at that column.
  const std::string bar = "  ➤ vintorak";
  const auto at = [&](std::size_t column, std::string block) {
    return bar + std::string(column - 12, ' ') + block;
  };
  // Each column follows from the block's width and the two free columns: "● Ada Lovelace" is 14
  // wide, so 60 − 2 − 14 = 44. A 20-column cut name plus "● " is 22 wide and starts at 36. In the
  // last case control characters are dropped and printable ones kept.
  const Case cases[] = {
      // The block ends two columns before the edge.
      {"Ada Lovelace", "ada", 60, at(38, "● Ada Lovelace  @ada")},
      {"Ada Lovelace", std::nullopt, 60, at(44, "● Ada Lovelace")},
      {std::nullopt, std::nullopt, 60, at(48, "● Telegram")},
      {"", std::nullopt, 60, at(48, "● Telegram")},
      // The name is cut to (W - 20) / 2 columns.
      {"Augusta Ada King, Countess of Lovelace", std::nullopt, 60,
       at(36, "● Augusta Ada King, C…")},
      // A handle that makes the block wider than W - 20 leaves it out.
      {"Ada", "a_rather_long_handle_that_goes_on_and_on", 60, bar},
      {"Ada\x1b[2J\u202e", "x\x07y", 60, at(45, "● Ada[2J  @xy")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bar);
    App app = app::testing::ready_app({});
    app.profile->name = c.name;
    app.profile->username = c.username;
    const canvas::Buffer frame = frame_of(app, c.width, 12);
    EXPECT_EQ(row_text(frame, 0), c.bar);
    // The colour checks run only where a block is shown.
    if (c.bar.find("●") != std::string::npos) {
      const Position dot = find_text(frame, "●");
      EXPECT_EQ(fg_at(frame, dot.x, 0), palette::kSignedIn);
      EXPECT_EQ(fg_at(frame, dot.x + 2, 0), palette::kText);
      // It ends two columns before the edge.
      EXPECT_EQ(frame.cell(c.width - 3, 0)->symbol != " ", true);
      EXPECT_EQ(frame.cell(c.width - 2, 0)->symbol, " ");
    }
    if (c.username && c.bar.find('@') != std::string::npos) {
      EXPECT_EQ(fg_at(frame, find_text(frame, "@").x, 0), palette::kSecondary);
    }
  }
}

TEST(Frame, SeparatorShimmersWhileRequestsAreInFlight) {
  App app = app::testing::ready_app(named_chats({"Alice"}));
  canvas::Buffer frame = frame_of(app, 60, 12);
  // With nothing in flight the separator is one plain colour.
  for (std::uint16_t x = 0; x < 60; ++x) EXPECT_EQ(fg_at(frame, x, 1), palette::kSeparator);

  // A list refresh puts a request in flight, which starts the shimmer.
  app.refresh_list();
  // 10.5 s at 85 columns a second is 892.5 columns: 892.5 mod 86 = 32.5.
  frame = frame_of(app, 60, 12, kT0 + 10500ms);
  EXPECT_EQ(fg_at(frame, 32, 1), (Rgb{0x64, 0xB5, 0xEF}));
  // One cell behind: b = (25/26)², channels rounded.
  EXPECT_EQ(fg_at(frame, 31, 1), (Rgb{95, 171, 225}));
  EXPECT_EQ(fg_at(frame, 33, 1), palette::kSeparator);
  // Only colours move; every separator cell keeps its glyph.
  for (std::uint16_t x = 0; x < 60; ++x) EXPECT_EQ(frame.cell(x, 1)->symbol, "▔");
  // At 11 s the head is at 75, off the right edge: the tail's last cells
  // show, the farthest back in the separator's colour.
  frame = frame_of(app, 60, 12, kT0 + 11s);
  // 11 s gives 935 columns, and 935 mod 86 = 75. Column 59 is 16 cells behind the head; columns 50
  // and 49 are 25 and 26 behind.
  EXPECT_EQ(fg_at(frame, 59, 1), (Rgb{41, 64, 85}));
  EXPECT_EQ(fg_at(frame, 50, 1), palette::kSeparator);
  EXPECT_EQ(fg_at(frame, 49, 1), palette::kSeparator);
}

TEST(Frame, KeyHintsShowWholeEntriesThatFit) {
  struct Case {
    std::uint16_t width;
    app::Focus focus;
    std::string hints;
  };
  // Entries are dropped whole from the end when they don't fit. At 40 columns three list entries
  // remain, and the pane's hints lose "q quit" between 84 and 80 columns.
  const Case cases[] = {
      {80, app::Focus::List,
       "  ↑↓ select  Enter open  / search  r refresh  Tab chat  ? help  q quit"},
      {40, app::Focus::List, "  ↑↓ select  Enter open  / search"},
      {80, app::Focus::Search, "  Enter open  ↑↓ select  Esc clear  Ctrl+U erase"},
      {84, app::Focus::Pane,
       "  ↑↓ scroll  PgUp/PgDn page  g/G top/bottom  r refresh  Esc chats  ? help  q quit"},
      {80, app::Focus::Pane,
       "  ↑↓ scroll  PgUp/PgDn page  g/G top/bottom  r refresh  Esc chats  ? help"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hints);
    App app = app::testing::ready_app(named_chats({"Alice"}));
    app.focus = c.focus;
    const canvas::Buffer frame = frame_of(app, c.width, 12);
    EXPECT_EQ(row_text(frame, 11), c.hints);
    // The first key is bold and in the accent colour, and the bar colour runs to the last column.
    EXPECT_EQ(fg_at(frame, 2, 11), palette::kAccent);
    EXPECT_TRUE(frame.cell(2, 11)->bold());
    EXPECT_EQ(bg_at(frame, c.width - 1, 11), palette::kBar);
  }
}

TEST(Frame, ToastsStackUpwardsNewestLowest) {
  App app = app::testing::ready_app(named_chats({"Alice"}));
  // Each toast is longer than a line of its box, so it wraps.
  const std::string long_text(120, 'x');
  app.push_toast("first " + long_text, kT0 + 5s);
  app.push_toast("second " + long_text, kT0 + 6s);
  app.push_toast("third " + long_text, kT0 + 7s);
  // On 12 rows two boxes of three lines fit: rows 7 to 9 and 3 to 5.
  const canvas::Buffer frame = frame_of(app, 60, 12, kT0 + 8s);
  // 56 columns wide, text wrapped to 51, three lines at most.
  EXPECT_EQ(row_text(frame, 7, 2), "▌ third " + std::string(45, 'x'));
  EXPECT_EQ(row_text(frame, 8, 2), "▌ " + std::string(51, 'x'));
  EXPECT_EQ(row_text(frame, 9, 2), "▌ " + std::string(24, 'x'));
  // Over the search box, whose end shows beside it.
  EXPECT_EQ(row_text(frame, 3, 2), "▌ second " + std::string(44, 'x') + "   ▌");
  EXPECT_EQ(row_text(frame, 10), "");
  EXPECT_EQ(row_text(frame, 6, 2).find("▌"), std::string::npos);
  // The oldest toast has no room and is not drawn at all.
  EXPECT_EQ(screen_text(frame).find("first"), std::string::npos);
  EXPECT_EQ(bg_at(frame, 10, 8), palette::kBox);
  EXPECT_EQ(fg_at(frame, 2, 8), palette::kError);
  EXPECT_EQ(fg_at(frame, 4, 8), palette::kText);
}

TEST(Frame, AToastSlidesInAndFadesOut) {
  App app = app::testing::ready_app(named_chats({"Alice"}));
  app.push_toast("Cannot reach Telegram", kT0 + 5s);
  // Resting: 26 columns wide, two columns from the right edge.
  canvas::Buffer frame = frame_of(app, 60, 12, kT0 + 6s);
  // The box ends two columns before the edge: 60 − 2 − 26 = 32.
  EXPECT_EQ(row_text(frame, 9), std::string(32, ' ') + "▌ Cannot reach Telegram");
  EXPECT_EQ(bg_at(frame, 57, 9), palette::kBox);
  // Column 58 is past the box and shows the list pane beneath.
  EXPECT_EQ(bg_at(frame, 58, 9), palette::kPane);
  // Half-way into its 240 ms: shifted right by round(0.125 × 28) = 4.
  frame = frame_of(app, 60, 12, kT0 + 5120ms);
  EXPECT_EQ(row_text(frame, 9), std::string(36, ' ') + "▌ Cannot reach Telegram");
  // 200 ms before its end: half of it is left, faded towards the colour
  // beside it, the list pane's.
  frame = frame_of(app, 60, 12, kT0 + 10s);
  EXPECT_EQ(bg_at(frame, 40, 9), canvas::lerp_rgb(palette::kPane, palette::kBox, 0.5F));
}

TEST(Frame, ReadyScreenFadesIn) {
  App app = app::testing::ready_app(named_chats({"Alice"}));
  // The Ready screen came at kT0 + 2 s: at that instant everything is the
  // screen colour; half-way it is e(0.5) = 87.5 % there.
  canvas::Buffer frame = frame_of(app, 60, 12, kT0 + 2s);
  for (const canvas::Cell& cell : frame.cells()) {
    EXPECT_EQ(cell.bg, palette::kScreen);
    EXPECT_EQ(cell.fg, palette::kScreen);
  }
  // 225 ms after the Ready screen is half-way, so the fade lasts 450 ms.
  frame = frame_of(app, 60, 12, kT0 + 2225ms);
  EXPECT_EQ(bg_at(frame, 0, 0), canvas::lerp_rgb(palette::kScreen, palette::kBar, 0.875F));
}

TEST(Frame, TheSmallestFullFrame) {
  App app = app::testing::ready_app(named_chats({"Alice", "Bob"}));
  const canvas::Buffer frame = frame_of(app, 40, 12);
  EXPECT_SCREEN(frame, golden(R"(
  ➤ vintorak                     ● Ada
▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔
  Chats                              2
 ▐ / Search chats                     ▌

▌ ▟A▙  Alice
▌ ▝▀▘  personal chat
  ▟B▙  Bob
  ▝▀▘  personal chat


  ↑↓ select  Enter open  / search
)"));
  // visible_rows is 3 with only two chats, so it counts the chat rows the list area can hold.
  EXPECT_EQ(app.list.visible_rows, 3u);
}

// Whether a cell's symbol holds a control character or a bidirectional
// control, which would let text from outside steer the terminal.
bool holds_control(const std::string& symbol) {
  // Walks the string one code point at a time, each decode starting where the last one ended.
  for (std::size_t at = 0; at < symbol.size();) {
    const mtproto::utf8::Decoded decoded = mtproto::utf8::decode(symbol, at);
    at += decoded.length;
    const char32_t c = decoded.code_point;
    // C0 controls, DEL and C1 controls, the Arabic letter mark, the left-to-right and
    // right-to-left marks, and the embedding, override and isolate controls.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
        (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) {
      return true;
    }
  }
  return false;
}

TEST(Frame, NoControlCharacterFromTelegramReachesTheScreen) {
  // Mixes control and bidirectional characters with printable letters.
  const std::string hostile = "a\x1b[2J\x1b]0;title\x07\u202e\u2066b\r\n\tc\u0085\u009b31m";
  models::ChatSummary chat = app::testing::chat("user:1", hostile);
  chat.username = hostile;
  chat.kind = "group";
  // The second chat carries a count, which its list row shows.
  App app = app::testing::ready_app({chat, app::testing::chat("user:2", hostile, 3)});
  app.profile->name = hostile;
  app.profile->username = hostile;
  models::MediaAsset file = layout_media(hostile);
  // The string goes into every text the screen can show: chat and sender names, usernames, message
  // text and links, file names, a reply quote, a service action, a toast and the search box.
  app::ChatView& view = app::testing::open_with(app, 0, {1, 2, 3}, kT0 + 3s);
  view.chat.name = hostile;
  for (models::MessageRecord& message : view.messages) {
    message.text = hostile + " https://x.org/" + hostile;
    message.sender = models::SenderSummary{"user:9", hostile, hostile};
    message.media.push_back(file);
  }
  view.messages[1].reply_to_message_id = 1;
  view.messages[2].text.clear();
  view.messages[2].media.clear();
  view.messages[2].service_action = hostile;
  // The messages were changed in place, so the version is raised to make the next draw lay them
  // out again; otherwise the layout is kept.
  ++view.version;
  app.push_toast(hostile, kT0 + 9s);
  app.search = hostile;

  // At 100 columns both panes are drawn; at 60 only the chat pane.
  for (const auto& [width, height] : {std::pair{100, 40}, std::pair{60, 20}}) {
    const canvas::Buffer frame = frame_of(app, static_cast<std::uint16_t>(width),
                                          static_cast<std::uint16_t>(height), kT0 + 9500ms);
    for (const canvas::Cell& cell : frame.cells()) EXPECT_FALSE(holds_control(cell.symbol));
    // The printable characters survive in order once the controls are dropped.
    EXPECT_NE(screen_text(frame).find("a[2J]0;titleb"), std::string::npos);
  }
  // The failed screen shows its message on a splash, which is checked the same way.
  app.screen = app::Screen::failed(hostile);
  const canvas::Buffer splash = frame_of(app, 80, 24);
  for (const canvas::Cell& cell : splash.cells()) EXPECT_FALSE(holds_control(cell.symbol));
  EXPECT_NE(screen_text(splash).find("a[2J]0;titleb"), std::string::npos);
}

}  // namespace
}  // namespace tui::view
