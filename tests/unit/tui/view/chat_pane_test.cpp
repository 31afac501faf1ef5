/*
 * Checks what the chat pane draws and what the draw writes back into the app. Each test builds a
 * ready App and opens a chat through open_with, which answers the LoadMessages effect that opening
 * emits with a Messages response. It then draws either the full frame with frame_of or the pane
 * alone with pane_of. Assertions cover golden text, single-cell colours and attributes, the
 * jump_hit and back_hit rectangles, and ChatView fields the draw sets, such as max_scroll,
 * page_lines, wants_older and layout_cache. Every draw takes an explicit instant and calendar, so
 * animation stages and day pills are checked at fixed moments rather than against the clock.
 */
#include <gtest/gtest.h>

#include "tui/app/durations.h"
#include "tui/palette/palette.h"
#include "tui/text/text.h"
#include "tui/view/panes.h"
#include "unit/tui/layout/message_builder.h"
#include "unit/tui/view/frames.h"

namespace tui::view {
namespace {

using app::App;
using canvas::Buffer;
using canvas::Rect;
using canvas::Rgb;
using layout::testing::media;
using layout::testing::Msg;
using namespace testing;

// The dots' foreground on a true-colour screen; NoChatOpen compares single dot cells with it.
constexpr Rgb kDots{0x24, 0x34, 0x45};

// Opens the chat of row `row` at `now` and answers with `messages` (oldest
// first) as its newest page.
app::ChatView& open_with(App& app, std::size_t row, std::vector<models::MessageRecord> messages,
                         anim::Instant now, std::optional<std::string> cursor = std::nullopt) {
  // Selecting the row first makes open_chat act on that chat. Opening emits the LoadMessages
  // effect whose chat key and request id the response has to echo.
  app::select_row(app.list, row, now);
  app.open_chat(now);
  // at(0) throws when opening emitted no load, so a changed open path fails here and not at some
  // later assertion.
  const auto loads = app::testing::effects_of<app::effect::LoadMessages>(app);
  models::MessagePage page;
  page.chat = app.list.chats[row].summary;
  // The page is filled newest first: for messages {1, 2, 3} it holds 3, 2, 1.
  page.messages.assign(messages.rbegin(), messages.rend());
  // Without a cursor the page is the whole history. With one, older pages remain: the header then
  // reads "3+ messages" and the view may ask for earlier messages.
  page.complete = !cursor;
  page.next_cursor = std::move(cursor);
  app.handle_response(app::response::Messages{loads.at(0).chat_key, loads.at(0).id, false, page},
                      now);
  // The view is looked up under the chat key the load named, so callers can change its fields and
  // see the next draw use them.
  return app.views.at(loads.at(0).chat_key);
}

// The chat pane alone, in a buffer of its size.
Buffer pane_of(App& app, std::uint16_t width, std::uint16_t height, anim::Instant now = kSettled,
               const layout::Calendar& calendar = fixed_calendar(kToday)) {
  // The buffer is the pane's size and the pane sits at its origin, so rows and columns in
  // assertions count from the pane's own corner.
  Buffer buffer(width, height, kForeground, kBackground);
  // Both hit areas are cleared before the draw, so afterwards they hold only what this draw set. A
  // rectangle left by an earlier draw cannot pass as the button still being shown.
  app.jump_hit.reset();
  app.back_hit.reset();
  draw_chat_pane(app, buffer, Rect{0, 0, width, height}, now, calendar);
  return buffer;
}

// Short numbered messages a minute apart on kToday, alternating direction.
std::vector<models::MessageRecord> short_messages(int count) {
  // Message i gets minute i % 60 of hour 8 + i / 60. Message 1 is at 08:01, message 41 at 08:41,
  // and message 60 would be at 09:00.
  std::vector<models::MessageRecord> messages;
  for (int i = 1; i <= count; ++i) {
    char date[32];
    std::snprintf(date, sizeof date, "2024-05-01T%02d:%02d:00Z", 8 + i / 60, i % 60);
    Msg message(i, date, "message " + std::to_string(i));
    // Even numbers are outgoing, so bubbles alternate sides: message 1 on the left, message 2 on
    // the right.
    if (i % 2 == 0) message.outgoing();
    messages.push_back(message);
  }
  return messages;
}

// A group chat in a 100 × 50 frame, mixing days, a service action, a reply, an album, a split
// word, a file and unread messages.
TEST(ChatPane, AConversation) {
  // The golden shows the unread band above the last two messages, 8 and 9, the count given here as
  // 2.
  models::ChatSummary friends = app::testing::chat("group:5", "Friends", 2);
  friends.kind = "group";
  App app = app::testing::ready_app({friends});
  models::MediaAsset photo = media("photo");
  // 250000 bytes is shown as 244 KB: 250000 / 1024 = 244.1, shown whole.
  photo.width = 1280;
  photo.height = 720;
  photo.size_bytes = 250000;
  models::MediaAsset document = media("document");
  document.file_name = "minutes.pdf";
  // 3565158 bytes is shown as 3.4 MB: 3565158 / 1048576 = 3.40.
  document.size_bytes = 3565158;
  // The dates fall on several days before kToday, so the golden gets Monday, Yesterday and Today
  // pills. Messages 6 and 7 share album 9 and end in one bubble with both photo lines and the
  // caption. Message 5 replies to 3 and quotes it with a cut snippet. Message 8's long word is
  // split at the bubble's width.
  open_with(app, 0,
            {Msg(1, "2024-04-20T09:00:00Z", "An old one").from("user:3", "Bob"),
             Msg(2, "2024-04-29T10:00:00Z").action("Alice joined the group"),
             Msg(3, "2024-04-30T11:00:00Z", "Look at https://example.org/page and ping @carol")
                 .from("user:1", "Alice"),
             Msg(4, "2024-04-30T11:05:00Z", "Second from Alice").from("user:1", "Alice"),
             Msg(5, "2024-05-01T08:00:00Z", "Sure, replying here").outgoing().replying_to(3),
             Msg(6, "2024-05-01T08:01:00Z").from("user:3", "Bob").in_album("9").with(photo),
             Msg(7, "2024-05-01T08:01:00Z", "Holiday 日本語 pictures")
                 .from("user:3", "Bob")
                 .in_album("9")
                 .with(photo)
                 .edited(),
             Msg(8, "2024-05-01T08:02:00Z",
                 "Averyveryverylongwordwithoutanyspacesthatmustbesplitacrosslines")
                 .from("user:3", "Bob"),
             Msg(9, "2024-05-01T08:03:00Z").from("user:3", "Bob").with(document)},
            kT0 + 3s);
  // Without true colour: no background dots.
  app.true_color = false;
  // 100 columns is wide enough for the list and the pane side by side.
  const Buffer frame = frame_of(app, 100, 50);
  EXPECT_SCREEN(frame, golden(R"(
  ➤ vintorak                                                                                 ● Ada
▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔
  Chats                      1    ▟F▙  Friends
 ▐ / Search chats             ▌   ▝▀▘  group                                            9 messages
                                ▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔
▌ ▟F▙  Friends           ▐ 2 ▌    An old one  09:00
▌ ▝▀▘  group                     ▝▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▘

                                                             ▐ Monday ▌


                                                     ▐ Alice joined the group ▌


                                                           ▐ Yesterday ▌

                                 ▗▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▖
                                  Alice
                                  Look at https://example.org/page and ping @carol
                                                                             11:00
                                 ▝▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▘
                                 ▗▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▖
                                  Second from Alice  11:05
                                 ▝▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▘

                                                             ▐ Today ▌

                                             ▗▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▖
                                              ▍ Alice  Look at https://example.org/page and ping …
                                              Sure, replying here                            08:00
                                             ▝▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▘
                                 ▗▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▖
                                  Bob
                                  📷 Photo · 1280×720 · 244 KB
                                  📷 Photo · 1280×720 · 244 KB
                                  Holiday 日本語 pictures  edited 08:01
                                 ▝▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▘

                                                          Unread messages

                                 ▗▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▖
                                  Bob
                                  Averyveryverylongwordwithoutanyspacesthatmustbesplit
                                  acrosslines                                    08:02
                                 ▝▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▘
                                 ▗▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▖
                                  📄 minutes.pdf · 3.4 MB  08:03
                                 ▝▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▘

  ↑↓ scroll  PgUp/PgDn page  g/G top/bottom  r refresh  Esc chats  ? help  q quit
)"));
  // Finds text from a given row downwards and returns its first cell's foreground; bg does the
  // same for the background, searching from the top.
  const auto fg = [&](std::string_view text, std::uint16_t from_row = 0) {
    const Position at = find_text(frame, text, from_row);
    return fg_at(frame, at.x, at.y);
  };
  const auto bg = [&](std::string_view text) {
    const Position at = find_text(frame, text);
    return bg_at(frame, at.x, at.y);
  };
  // Bubble backgrounds for incoming and outgoing messages.
  const Rgb incoming{0x18, 0x25, 0x33};
  const Rgb outgoing{0x2B, 0x52, 0x78};
  // Sender names in their palette colours (user:1 slot 1, user:3 slot 3).
  EXPECT_EQ(fg("Alice", find_text(frame, "Yesterday").y), (Rgb{0xFA, 0xB1, 0x60}));
  EXPECT_EQ(fg("Bob"), (Rgb{0x80, 0xD4, 0x78}));
  EXPECT_EQ(bg("Bob"), incoming);
  // Links underlined, mentions coloured, plain text, the footer.
  const Position link = find_text(frame, "https://example.org/page and ping @carol");
  EXPECT_EQ(fg_at(frame, link.x, link.y), (Rgb{0x6A, 0xB3, 0xF3}));
  EXPECT_TRUE(frame.cell(link.x, link.y)->underline());
  EXPECT_FALSE(frame.cell(link.x + 24, link.y)->underline());
  EXPECT_EQ(fg("@carol"), (Rgb{0x6A, 0xB3, 0xF3}));
  // @carol is on the link's row, so its column together with link.y checks that the mention is
  // coloured but not underlined.
  EXPECT_FALSE(frame.cell(find_text(frame, "@carol").x, link.y)->underline());
  EXPECT_EQ(fg("Look at"), palette::kText);
  EXPECT_EQ(fg("11:00"), (Rgb{0x6D, 0x7F, 0x8F}));
  // The outgoing reply: bubble, quote bar and name, snippet, footer.
  EXPECT_EQ(bg("Sure, replying"), outgoing);
  EXPECT_EQ(fg("▍ Alice"), (Rgb{0xBE, 0xDE, 0xFA}));
  EXPECT_EQ(fg("Look at https://example.org/page and ping …"), (Rgb{0x8A, 0xB2, 0xDB}));
  EXPECT_EQ(fg("08:00"), (Rgb{0x8A, 0xB2, 0xDB}));
  // Media labels, the unread band, pills.
  EXPECT_EQ(fg("📷 Photo"), (Rgb{0x7E, 0xBE, 0xF0}));
  EXPECT_EQ(fg("📄 minutes.pdf"), (Rgb{0x7E, 0xBE, 0xF0}));
  EXPECT_EQ(fg("Unread messages"), palette::kAccent);
  EXPECT_EQ(bg("Unread messages"), (Rgb{0x19, 0x27, 0x36}));
  // Column 32 is the pane's first column at this width, so the band's background reaches the
  // pane's edge and does not stop at the cells around its words.
  EXPECT_EQ(bg_at(frame, 32, find_text(frame, "Unread messages").y), (Rgb{0x19, 0x27, 0x36}));
  EXPECT_EQ(fg("Monday"), palette::kPillText);
  // Day pills are bold; the pill for a service action is not.
  EXPECT_TRUE(frame.cell(find_text(frame, "Monday").x, find_text(frame, "Monday").y)->bold());
  EXPECT_FALSE(
      frame.cell(find_text(frame, "Alice joined").x, find_text(frame, "Alice joined").y)->bold());
  // The bubble edges stand on the screen's background.
  const Position edge = find_text(frame, "▗▄");
  EXPECT_EQ(fg_at(frame, edge.x, edge.y), incoming);
  EXPECT_EQ(bg_at(frame, edge.x, edge.y), palette::kScreen);
}

// With no chat open the pane shows a logo, two lines of guidance and dots. The draw still records
// the rectangle it was given as pane_rect.
TEST(ChatPane, NoChatOpen) {
  App app = app::testing::ready_app(named_chats({"Alice"}));
  const Buffer pane = pane_of(app, 60, 20);
  EXPECT_SCREEN(pane, golden(R"(
·         ·         ·         ·         ·         ·


     ·         ·         ·         ·         ·         ·


·     ▀   ▀ ▀▀▀▀▀ ▀▄  ▀ ▀▀▀▀▀ ▄▀▀▀▄ ▀▀▀▀▄ ▄▀▀▀▄ ▀  ▄▀
      ▀▄ ▄▀   ▀   ▀ ▀▄▀   ▀   ▀   ▀ ▀▀▀▀  ▀▀▀▀▀ ▀▀▀▄
        ▀   ▀▀▀▀▀ ▀   ▀   ▀    ▀▀▀  ▀   ▀ ▀   ▀ ▀   ▀
                                                       ·

            Pick a chat on the left to read it.
·        Opening a chat marks its messages as read.


     ·         ·         ·         ·         ·         ·


·         ·         ·         ·         ·         ·

)"));
  EXPECT_EQ(fg_at(pane, 0, 0), kDots);
  EXPECT_EQ(fg_at(pane, 5, 3), kDots);
  EXPECT_EQ(fg_at(pane, 12, 11), palette::kSecondary);
  EXPECT_EQ(fg_at(pane, 9, 12), palette::kFaint);
  EXPECT_EQ(app.pane_rect, (Rect{0, 0, 60, 20}));

  // Without true colour no dots; 51 columns or fewer leave the logo out.
  app.true_color = false;
  const Buffer narrow = pane_of(app, 50, 20);
  // All 20 rows are compared, so a stray dot or logo row anywhere fails.
  for (std::uint16_t y = 0; y < 20; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(row_text(narrow, y), y == 11   ? "       Pick a chat on the left to read it."
                                   : y == 12 ? "    Opening a chat marks its messages as read."
                                             : "");
  }
}

TEST(ChatPane, PlaceholdersWhileNoMessageIsLoaded) {
  App app = app::testing::ready_app(named_chats({"Alice"}));
  // An empty message list makes a chat that loaded with nothing in it.
  app::ChatView& view = open_with(app, 0, {}, kT0 + 3s);

  // An empty chat.
  Buffer pane = pane_of(app, 40, 20);
  EXPECT_EQ(row_text(pane, 10), "          No messages here yet");
  EXPECT_TRUE(pane.cell(10, 10)->bold());
  EXPECT_EQ(fg_at(pane, 10, 10), palette::kSecondary);
  // There is nothing to scroll, so max_scroll stays at zero.
  EXPECT_EQ(view.max_scroll, 0.0F);
  // 17 rows hold messages: the 20 rows less the two header rows and the separator.
  EXPECT_EQ(view.page_lines, 17);

  // A chat that failed to open.
  view.loaded = false;
  view.error =
      "Cannot read the chat: the connection to Telegram was closed while waiting for the "
      "answer to a request that took far too long, and then some more words that do not fit";
  pane = pane_of(app, 40, 20);
  EXPECT_SCREEN(pane, golden(R"(
  ▟A▙  Alice
  ▝▀▘  personal chat
▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔







        Couldn't open this chat

       Cannot read the chat: the
       connection to Telegram was
      closed while waiting for the
     answer to a request that took

               r to retry


)"));
  EXPECT_EQ(fg_at(pane, 8, 10), palette::kError);
  EXPECT_TRUE(pane.cell(8, 10)->bold());
  EXPECT_EQ(fg_at(pane, 7, 12), palette::kSecondary);
  EXPECT_EQ(fg_at(pane, 15, 17), palette::kAccent);

  // Opening: a skeleton of bubbles.
  view.error.reset();
  view.loading = true;
  pane = pane_of(app, 40, 20);
  EXPECT_SCREEN(pane, golden(R"(
  ▟A▙  Alice
  ▝▀▘  personal chat        ⠴  loading
▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔


 ▗▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▖


 ▝▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▘
 ▗▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▖

 ▝▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▘
                ▗▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▖


                ▝▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▘
 ▗▄▄▄▄▄▄▄▄▄▄▖

 ▝▀▀▀▀▀▀▀▀▀▀▘

)"));
  EXPECT_EQ(bg_at(pane, 5, 17), palette::kSkeleton);
  EXPECT_EQ(fg_at(pane, 5, 16), palette::kSkeleton);
}

TEST(ChatPane, AShortChatStandsAtTheBottom) {
  App app = app::testing::ready_app(named_chats({"Alice"}));
  app::ChatView& view = open_with(app, 0, short_messages(3), kT0 + 3s);
  view.scrolled_at = kT0 + 9900ms;
  const Buffer pane = pane_of(app, 40, 20);
  // No scrollbar and no pill: everything fits.
  EXPECT_SCREEN(pane, golden(R"(
  ▟A▙  Alice
  ▝▀▘  personal chat        3 messages
▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔
     ·         ·         ·         ·


·         ·         ·         ·

               ▐ Today ▌
     ·         ·         ·         ·
 ▗▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▖
  message 1  08:01
·▝▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▘ ·         ·
                     ▗▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▖
                      message 2  08:02
     ·         ·     ▝▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▘
 ▗▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▖
  message 3  08:03
·▝▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▘ ·         ·

)"));
  // The three messages fit in 17 rows, so there is nothing to scroll.
  EXPECT_EQ(view.max_scroll, 0.0F);
  // No cursor was given, so the history is complete and no earlier page is wanted.
  EXPECT_FALSE(view.wants_older);
  // At the bottom no jump button is drawn, so no hit area is set.
  EXPECT_FALSE(app.jump_hit);
  // Dots follow the rows, also above the first one (negative indices).
  const auto rows = static_cast<long long>(view.layout_cache->rows.size());
  for (std::uint16_t r = 0; r < 17; ++r) {
    const long long index = rows - 17 + r;
    if (index >= 0) break;
    // Adding 3 and taking the remainder again turns C++'s negative remainder non-negative: index
    // −4 gives −1, then 2.
    const long long rest = ((index % 3) + 3) % 3;
    const bool dotted = rest == 0;
    // Every other dotted row is shifted by 5 columns. Index −3 leaves remainder 3 of 6 and puts
    // dots at columns 5, 15, 25 and 35; index −6 puts them at 0, 10, 20 and 30.
    const long long phase = ((index % 6) + 6) % 6 == 3 ? 5 : 0;
    for (std::uint16_t c = 0; c < 40; ++c) {
      const bool dot = dotted && (c + phase) % 10 == 0;
      EXPECT_EQ(pane.cell(c, static_cast<std::uint16_t>(3 + r))->symbol, dot ? "·" : " ")
          << "row " << r << " column " << c;
    }
  }
}

TEST(ChatPane, HeaderInBothLayouts) {
  models::ChatSummary chat = app::testing::chat("channel:12", "News of the day");
  chat.kind = "channel";
  chat.username = "news";
  App app = app::testing::ready_app({chat});
  // The cursor marks the history as incomplete, which is shown as "3+ messages".
  open_with(app, 0, short_messages(3), kT0 + 3s, "cursor");
  Buffer pane = pane_of(app, 40, 20);
  EXPECT_EQ(row_text(pane, 0), "  ▟N▙  News of the day");
  EXPECT_EQ(row_text(pane, 1), "  ▝▀▘  channel · @news     3+ messages");
  EXPECT_EQ(row_text(pane, 2), text::repeat("▔", 40));
  EXPECT_EQ(fg_at(pane, 7, 0), palette::kText);
  EXPECT_EQ(fg_at(pane, 28, 1), palette::kFaint);
  EXPECT_EQ(bg_at(pane, 20, 1), palette::kPane);
  // channel:12 takes the sixth avatar colours.
  EXPECT_EQ(fg_at(pane, 2, 0), (Rgb{0x72, 0xD5, 0xFD}));
  // The wide layout has no back arrow, so back_hit stays empty.
  EXPECT_FALSE(app.back_hit);

  // Narrow, with the focus elsewhere, loading, in a pane too narrow for
  // messages.
  app.wide = false;
  app.focus = app::Focus::List;
  // Reloading sets the chat loading, which puts the spinner in the header.
  app.reload_chat(kSettled);
  pane = pane_of(app, 11, 20);
  // At 11 columns the name does not fit and is cut to an ellipsis after the back arrow and the
  // avatar.
  EXPECT_EQ(row_text(pane, 0), " ‹ ▟N▙  …");
  // The status would start left of the pane: it starts at its edge.
  EXPECT_EQ(row_text(pane, 1), "⠴  loading");
  EXPECT_EQ(fg_at(pane, 8, 0), (Rgb{0xC3, 0xCC, 0xD6}));
  EXPECT_EQ(fg_at(pane, 1, 0), palette::kAccent);
  // The pane is too narrow for messages, so every row below the header is empty.
  for (std::uint16_t y = 3; y < 20; ++y) EXPECT_EQ(row_text(pane, y), "");
  // The back hit area covers the arrow's three columns on both header rows.
  EXPECT_EQ(app.back_hit, (Rect{0, 0, 3, 2}));
}

TEST(ChatPane, AChatWithAnEmptyNameIsADeletedAccount) {
  App app = app::testing::ready_app(named_chats({""}));
  open_with(app, 0, short_messages(3), kT0 + 3s);
  // An empty chat name is shown as a deleted account, with a dot in place of the initial.
  EXPECT_EQ(row_text(pane_of(app, 40, 20), 0), "  ▟•▙  Deleted account");
}

TEST(ChatPane, OpeningTypesTheNameAndSlidesTheMessagesIn) {
  App app = app::testing::ready_app(named_chats({"Abcdefgh"}));
  open_with(app, 0, short_messages(3), kT0 + 3s);
  // Drawn at the instant of opening, the name has no letters yet.
  const Buffer opening = pane_of(app, 40, 20, kT0 + 3s);
  EXPECT_EQ(row_text(opening, 0), "  ▟A▙");
  // Half of 320 ms: half of the letters.
  EXPECT_EQ(row_text(pane_of(app, 40, 20, kT0 + 3160ms), 0), "  ▟A▙  Abcd");
  // At first everything stands three rows lower, then eases into place.
  const Buffer settled = pane_of(app, 40, 20);
  EXPECT_EQ(row_text(settled, 0), "  ▟A▙  Abcdefgh");
  // From row 6 on, the opening frame matches the settled one three rows higher, which is the
  // slide's starting offset.
  for (std::uint16_t y = 6; y < 20; ++y) {
    EXPECT_EQ(row_text(opening, y), row_text(settled, static_cast<std::uint16_t>(y - 3))) << y;
  }
}

TEST(ChatPane, ScrollingShowsTheJumpButtonAndAFadingScrollbar) {
  App app = app::testing::ready_app(named_chats({"Alice"}));
  app::ChatView& view = open_with(app, 0, short_messages(40), kT0 + 3s);
  (void)pane_of(app, 40, 20);
  const float max = view.max_scroll;
  // More than a page of 17 rows is needed for the view to scroll.
  ASSERT_GT(max, 17.0F);
  // Scrolling one row up from the bottom shows the jump button and starts the scrollbar's fade
  // from 9 s.
  app.scroll_by(1.0F, kT0 + 9s);
  Buffer pane = pane_of(app, 40, 20, kT0 + 9500ms);
  // The button's text is 11 bytes: three 3-byte glyphs and two spaces.
  EXPECT_EQ(row_text(pane, 18, 33).substr(0, 11), "▐ ↓ ▌");
  EXPECT_EQ(fg_at(pane, 34, 18), palette::kAccent);
  EXPECT_EQ(bg_at(pane, 34, 18), palette::kBox);
  EXPECT_EQ(app.jump_hit, (Rect{33, 18, 5, 1}));
  // The thumb: 17 × 17 / rows tall, at the bottom less one row's share.
  const auto rows = static_cast<float>(view.layout_cache->rows.size());
  const float thumb = std::max(17.0F * 17.0F / rows, 1.0F);
  // The thumb's top follows the scroll offset: offset 1 of max puts it (1 − 1/max) of the way down
  // its travel. For example, with 170 layout rows and a max of 153, the thumb is 1.7 rows tall and
  // its top is 15.3 × 152/153 ≈ 15.2, so only row 15 is in the thumb.
  const float top = (17.0F - thumb) * (1.0F - 1.0F / max);
  // The full thumb colour lies 85 % of the way from the screen colour to the secondary colour.
  const Rgb full = canvas::lerp_rgb(palette::kScreen, palette::kSecondary, 0.85F);
  for (std::uint16_t r = 0; r < 17; ++r) {
    const bool in_thumb = r >= static_cast<int>(top) && r < static_cast<int>(top + thumb);
    EXPECT_EQ(pane.cell(39, static_cast<std::uint16_t>(3 + r))->symbol, in_thumb ? "▐" : " ") << r;
  }
  EXPECT_EQ(fg_at(pane, 39, static_cast<std::uint16_t>(3 + top)), full);
  // Half-way through its fade out.
  pane = pane_of(app, 40, 20, kT0 + 9950ms);
  // At 9950 ms the fade is half done, so the thumb stands at half of 0.85.
  EXPECT_EQ(fg_at(pane, 39, static_cast<std::uint16_t>(3 + top)),
            canvas::lerp_rgb(palette::kScreen, palette::kSecondary, 0.425F));
  // Gone 1.3 s after the scroll.
  pane = pane_of(app, 40, 20, kT0 + 10300ms);
  for (std::uint16_t r = 3; r < 20; ++r) EXPECT_NE(pane.cell(39, r)->symbol, "▐");

  // Back at the bottom the button and its hit area go.
  app.scroll_by(-1.0F, kT0 + 11s);
  pane = pane_of(app, 40, 20, kT0 + 12s);
  EXPECT_EQ(pane.cell(34, 18)->symbol, "▀");
  EXPECT_FALSE(app.jump_hit);
}

TEST(ChatPane, UnreadMessagesOpenWithTheBandOnTheSecondRow) {
  App app = app::testing::ready_app({app::testing::chat("user:1", "Alice", 3)});
  open_with(app, 0, short_messages(40), kT0 + 3s);
  const Buffer pane = pane_of(app, 40, 20);
  // Row 4 is the second row of the message area, which starts on row 3 below the header.
  EXPECT_EQ(row_text(pane, 4), "            Unread messages");
  // The draw performs the jump to the unread band and then clears the flag, so later draws keep
  // the user's scroll.
  EXPECT_FALSE(app.views.at("user:1").jump_to_unread);
}

TEST(ChatPane, AsksForEarlierMessagesNearTheTopAndShowsTheBeginning) {
  App app = app::testing::ready_app(named_chats({"Alice"}));
  app::ChatView& view = open_with(app, 0, short_messages(12), kT0 + 3s, "cursor");
  (void)pane_of(app, 40, 20);
  // The oldest rows are far above the area.
  EXPECT_FALSE(view.wants_older);
  // Scrolling to within five rows of the top makes the next draw ask for older messages.
  app.scroll_by(view.max_scroll - 5.0F, kT0 + 5s);
  (void)pane_of(app, 40, 20);
  EXPECT_TRUE(view.wants_older);

  // The flags are set by hand to stand for an older page being loaded.
  view.wants_older = false;
  view.loading_older = true;
  Buffer pane = pane_of(app, 40, 20);
  // Over whatever row is there.
  EXPECT_EQ(row_text(pane, 3), "  me▐ ⠴  Loading earlier messages ▌");
  EXPECT_EQ(fg_at(pane, 6, 3), palette::kPillText);

  // At the beginning of the conversation: no cursor, the pill at the top.
  view.loading_older = false;
  view.next_cursor.reset();
  view.complete = true;
  view.wants_older = false;
  // Scrolling far up reaches the top. With no cursor left, the draw shows the beginning pill and
  // asks for nothing more.
  app.scroll_by(100.0F, kT0 + 6s);
  pane = pane_of(app, 40, 20);
  EXPECT_FALSE(view.wants_older);
  EXPECT_EQ(row_text(pane, 3), "·  ▐ Beginning of the conversation ▌");
  EXPECT_EQ(bg_at(pane, 10, 3), palette::kPill);
}

TEST(ChatPane, NewMessagesFadeIn) {
  App app = app::testing::ready_app(named_chats({"Alice"}));
  app::ChatView& view = open_with(app, 0, short_messages(3), kT0 + 3s);
  // highlights maps a message id to the instant its fade-in starts.
  view.highlights[3] = kT0 + 10s;
  // At its highlight instant the message is painted over with the screen.
  Buffer pane = pane_of(app, 40, 20, kT0 + 10s);
  // Row 17 holds message 3's text in a 40 × 20 pane, as in AShortChatStandsAtTheBottom.
  const std::uint16_t row = 17;
  ASSERT_NE(row_text(pane, row).find("message 3"), std::string::npos);
  const auto column = static_cast<std::uint16_t>(row_text(pane, row).find("message 3"));
  EXPECT_EQ(fg_at(pane, column, row), palette::kScreen);
  EXPECT_EQ(bg_at(pane, column, row), palette::kScreen);
  // 300 ms later the fade is over and the text has its normal colour.
  pane = pane_of(app, 40, 20, kT0 + 10300ms);
  EXPECT_EQ(fg_at(pane, column, row), palette::kText);
}

TEST(ChatPane, LayoutIsKeptUntilWidthVersionOrDateChange) {
  App app = app::testing::ready_app(named_chats({"Alice"}));
  app::ChatView& view = open_with(app, 0, short_messages(3), kT0 + 3s);
  (void)pane_of(app, 40, 20);
  // The address of the rows' storage shows whether the layout was rebuilt; it stays the same after
  // another draw at the same width, version and date.
  const layout::Row* kept = view.layout_cache->rows.data();
  (void)pane_of(app, 40, 20, kSettled + 1s);
  EXPECT_EQ(view.layout_cache->rows.data(), kept);

  // After midnight today's messages are yesterday's.
  Buffer pane = pane_of(app, 40, 20);
  EXPECT_NE(screen_text(pane).find("▐ Today ▌"), std::string::npos);
  const std::chrono::year_month_day tomorrow{std::chrono::year{2024}, std::chrono::May,
                                             std::chrono::day{2}};
  // A calendar one day later turns the Today pill into Yesterday and stores the new date in the
  // cache.
  pane = pane_of(app, 40, 20, kSettled, fixed_calendar(tomorrow));
  EXPECT_NE(screen_text(pane).find("▐ Yesterday ▌"), std::string::npos);
  EXPECT_EQ(view.layout_cache->today, tomorrow);

  (void)pane_of(app, 30, 20);
  EXPECT_EQ(view.layout_cache->width, 30);
  ++view.version;
  (void)pane_of(app, 30, 20);
  EXPECT_EQ(view.layout_cache->version, view.version);
}

TEST(ChatPane, NewerMessagesKeepAScrolledViewInPlaceAndMoveOneAtTheBottom) {
  // Runs once at the bottom and once scrolled six rows up.
  for (const float scrolled : {0.0F, 6.0F}) {
    SCOPED_TRACE(scrolled);
    App app = app::testing::ready_app(named_chats({"Alice"}));
    app::ChatView& view = open_with(app, 0, short_messages(40), kT0 + 3s);
    (void)pane_of(app, 40, 20);
    app.scroll_by(scrolled, kT0 + 5s);
    const std::string before = screen_text(pane_of(app, 40, 20));

    // A reload brings one more message after the newest.
    std::vector<models::MessageRecord> newer = short_messages(41);
    models::MessagePage page;
    page.chat = view.chat;
    // The newest ten of 41 messages, newest first: the page runs from 41 down to 32 and overlaps
    // the 40 already loaded.
    page.messages.assign(newer.rbegin(), newer.rbegin() + 10);
    app.reload_chat(kSettled);
    const auto load = app::testing::effects_of<app::effect::LoadMessages>(app).at(0);
    app.handle_response(app::response::Messages{"user:1", load.id, false, page}, kSettled);
    const std::string after = screen_text(pane_of(app, 40, 20, kSettled + 1s));

    // Drops the first three lines, the pane's header and its separator, because the message count
    // there changes with the new message.
    const auto body = [](const std::string& screen) {
      return screen.substr(screen.find('\n', screen.find('\n', screen.find('\n') + 1) + 1));
    };
    // Scrolled up, the new message must not move what is on screen; at the bottom it must come
    // into view.
    if (scrolled > 0.0F) {
      EXPECT_EQ(body(after), body(before));
    } else {
      EXPECT_NE(body(after), body(before));
      EXPECT_NE(after.find("message 41"), std::string::npos);
    }
    // In both cases the flag is clear after the draw.
    EXPECT_FALSE(view.grew_at_bottom);
  }
}

}  // namespace
}  // namespace tui::view
