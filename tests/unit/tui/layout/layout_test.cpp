#include "tui/layout/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tui/text/text.h"
#include "unit/tui/layout/message_builder.h"

namespace tui::layout {
namespace {

using namespace std::chrono;
using canvas::Rgb;
using testing::media;
using testing::Msg;

constexpr year_month_day kToday{year{2024}, May, day{1}};

Calendar utc_calendar(year_month_day today = kToday, seconds offset = seconds{0}) {
  return Calendar{today, [offset](sys_seconds) { return offset; }};
}

// A row as it shows: its indent, then its spans' text, trailing blanks dropped.
std::string shown(const Row& row) {
  std::string text(row.indent, ' ');
  for (const canvas::Span& span : row.spans) text += span.text;
  const auto end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::vector<std::string> shown(const ChatLayout& layout) {
  std::vector<std::string> rows;
  for (const Row& row : layout.rows) rows.push_back(shown(row));
  return rows;
}

// The rows that are not blank, for tests about content rather than spacing.
std::vector<std::string> content(const ChatLayout& layout) {
  std::vector<std::string> rows;
  for (const Row& row : layout.rows) {
    if (!shown(row).empty()) rows.push_back(shown(row));
  }
  return rows;
}

ChatLayout lay_out(const std::vector<models::MessageRecord>& messages, std::uint16_t width,
                   std::string_view kind = "user", std::optional<std::int32_t> unread = {},
                   const Calendar& calendar = utc_calendar()) {
  return layout_messages(Conversation{kind, messages, unread, 7}, width, calendar);
}

std::string spaces(std::size_t n) { return std::string(n, ' '); }

// The span of a row holding text, for checking its style.
const canvas::Span& span_with(const Row& row, std::string_view text) {
  for (const canvas::Span& span : row.spans) {
    if (span.text.find(text) != std::string::npos) return span;
  }
  throw std::runtime_error("no span with " + std::string(text));
}

TEST(LayoutMessages, OneWordOutgoingSharesItsLineWithTheTime) {
  const ChatLayout layout = lay_out({Msg(1, "2024-05-01T14:05:00Z", "hi").outgoing()}, 80);
  EXPECT_EQ(shown(layout), (std::vector<std::string>{
                               "",
                               "",
                               spaces(35) + "▐ Today ▌",
                               "",
                               spaces(68) + "▗▄▄▄▄▄▄▄▄▄▖",
                               spaces(68) + " hi  14:05",
                               spaces(68) + "▝▀▀▀▀▀▀▀▀▀▘",
                               "",
                           }));
  EXPECT_EQ(layout.version, 7u);
  EXPECT_EQ(layout.width, 80);
  EXPECT_EQ(layout.today, kToday);

  const Row& line = layout.rows[5];
  EXPECT_EQ(line.message_id, 1);
  EXPECT_EQ(layout.rows[2].message_id, std::nullopt);
  const Rgb outgoing_bubble{0x2B, 0x52, 0x78};
  for (const canvas::Span& span : line.spans) EXPECT_EQ(span.style.bg, outgoing_bubble);
  EXPECT_EQ(span_with(line, "14:05").style.fg, (Rgb{0x8A, 0xB2, 0xDB}));
  EXPECT_EQ(span_with(line, "hi").style.fg, (Rgb{0xF0, 0xF4, 0xF7}));
  // The edges have no background of their own: rounded corners on any pane.
  EXPECT_EQ(layout.rows[4].spans.at(0).style, (canvas::Style{outgoing_bubble}));
  // The day label is a bold pill.
  EXPECT_TRUE(span_with(layout.rows[2], "Today").style.bold);
  EXPECT_EQ(span_with(layout.rows[2], "Today").style.bg, (Rgb{0x1D, 0x2B, 0x39}));
}

TEST(LayoutMessages, FooterMovesToItsOwnRowWhenTheLastLineIsFull) {
  // An 80-column pane gives bubbles 62 columns of content.
  const std::string full(62, 'x');
  const ChatLayout layout = lay_out({Msg(1, "2024-05-01T09:30:00Z", full)}, 80);
  const std::vector<std::string> rows = content(layout);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[1], " ▗" + text::repeat("▄", 62) + "▖");
  EXPECT_EQ(rows[2], "  " + full);
  // Right-aligned, one column before the bubble's edge.
  EXPECT_EQ(rows[3], spaces(1 + 58) + "09:30");
  EXPECT_EQ(layout.rows[7].message_id, 1);
}

TEST(LayoutMessages, MessageWithOnlyAMediaDescriptionStillGetsABubble) {
  const ChatLayout layout = lay_out({Msg(4, "2024-05-01T10:00:00Z").action("Poll")}, 40);
  const std::vector<std::string> rows = content(layout);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[2], "  📊 Poll  10:00");
  EXPECT_EQ(span_with(layout.rows[5], "Poll").style.fg, (Rgb{0x7E, 0xBE, 0xF0}));
  EXPECT_EQ(layout.rows[5].message_id, 4);
}

TEST(LayoutMessages, ServiceActionsBecomePillsTaggedWithTheirMessage) {
  const ChatLayout layout =
      lay_out({Msg(1, "2024-05-01T10:00:00Z").action("Alice joined the group"),
               Msg(2, "2024-05-01T10:01:00Z", "hello").action("Alice joined the group")},
              40);
  const std::vector<std::string> rows = content(layout);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[1], spaces(7) + "▐ Alice joined the group ▌");
  EXPECT_EQ(layout.rows[5].message_id, 1);
  EXPECT_EQ(layout.rows[4].message_id, std::nullopt);
  EXPECT_FALSE(span_with(layout.rows[5], "Alice").style.bold);
  // With text the message is a bubble.
  EXPECT_EQ(rows[3], "  hello  10:01");
}

TEST(LayoutMessages, SenderNamesStartEachRunInGroups) {
  struct Case {
    const char* name;
    std::string second_date;
    std::string kind;
    int headers;
  };
  const Case cases[] = {
      {"599 s apart: one run", "2024-05-01T10:09:59Z", "group", 1},
      {"600 s apart: two runs", "2024-05-01T10:10:00Z", "group", 2},
      {"not a group: no names", "2024-05-01T10:10:00Z", "channel", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChatLayout layout = lay_out({Msg(1, "2024-05-01T10:00:00Z", "one").from("user:10", "Bob"),
                                       Msg(2, c.second_date, "two").from("user:10", "Bob")},
                                      40, c.kind);
    int headers = 0;
    for (const std::string& row : shown(layout)) headers += row == "  Bob";
    EXPECT_EQ(headers, c.headers);
  }
  const ChatLayout layout =
      lay_out({Msg(1, "2024-05-01T10:00:00Z", "one").from("user:10", "Bob")}, 40, "group");
  const canvas::Span& name = span_with(layout.rows[5], "Bob");
  EXPECT_TRUE(name.style.bold);
  // user:10 is slot 3 of the sender palette.
  EXPECT_EQ(name.style.fg, (Rgb{0x80, 0xD4, 0x78}));
}

TEST(LayoutMessages, HeaderRulesForSendersAndDirections) {
  const ChatLayout layout =
      lay_out({Msg(1, "2024-05-01T10:00:00Z", "a").from("user:10", std::nullopt),
               Msg(2, "2024-05-01T10:01:00Z", "b").from("user:11", "Eve"),
               Msg(3, "2024-05-01T10:02:00Z", "c").from("user:11", "Eve").outgoing(),
               Msg(4, "2024-05-01T10:03:00Z", "d").from("user:11", "Eve"),
               Msg(5, "2024-05-01T10:04:00Z", "e")},
              40, "group");
  const std::vector<std::string> rows = content(layout);
  // A sender without a name is a deleted account; the direction change
  // starts a new run; an absent sender shows no name.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      spaces(15) + "▐ Today ▌",
                      " ▗▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▖",
                      "  Deleted account",
                      "  a         10:00",
                      " ▝▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▘",
                      " ▗▄▄▄▄▄▄▄▄▖",
                      "  Eve",
                      "  b  10:01",
                      " ▝▀▀▀▀▀▀▀▀▘",
                      spaces(29) + "▗▄▄▄▄▄▄▄▄▖",
                      spaces(29) + " c  10:02",
                      spaces(29) + "▝▀▀▀▀▀▀▀▀▘",
                      " ▗▄▄▄▄▄▄▄▄▖",
                      "  Eve",
                      "  d  10:03",
                      " ▝▀▀▀▀▀▀▀▀▘",
                      " ▗▄▄▄▄▄▄▄▄▖",
                      "  e  10:04",
                      " ▝▀▀▀▀▀▀▀▀▘",
                  }));
}

TEST(LayoutMessages, AnEmptyOrBlankSenderNameCountsAsNone) {
  // Telegram sends a deleted account's name as present but empty.
  struct Case {
    const char* name;
    std::optional<std::string> sender_name;
    std::string header, reply;
  };
  const Case cases[] = {
      {"absent", std::nullopt, "Deleted account", "Message"},
      {"empty", "", "Deleted account", "Message"},
      {"blank", " \t ", "Deleted account", "Message"},
      {"only controls", "\u200F\x01", "Deleted account", "Message"},
      {"named", "Eve", "Eve", "Eve"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> rows =
        content(lay_out({Msg(1, "2024-05-01T10:00:00Z", "a").from("user:10", c.sender_name),
                         Msg(2, "2024-05-01T10:01:00Z", "b").from("user:11", "Bob").replying_to(1)},
                        40, "group"));
    ASSERT_GE(rows.size(), 9u);
    EXPECT_EQ(rows[2], "  " + c.header);
    EXPECT_EQ(rows[7].substr(0, rows[7].find("  a")), "  ▍ " + c.reply);
  }
}

TEST(LayoutMessages, DayChangeShowsItsLabelAndTheSenderAgain) {
  const ChatLayout layout =
      lay_out({Msg(1, "2024-04-30T23:58:00Z", "late").from("user:10", "Bob"),
               Msg(2, "2024-05-01T00:01:00Z", "early").from("user:10", "Bob")},
              40, "group");
  const std::vector<std::string> rows = content(layout);
  EXPECT_EQ(rows, (std::vector<std::string>{
                      spaces(13) + "▐ Yesterday ▌",
                      " ▗▄▄▄▄▄▄▄▄▄▄▄▖",
                      "  Bob",
                      "  late  23:58",
                      " ▝▀▀▀▀▀▀▀▀▀▀▀▘",
                      spaces(15) + "▐ Today ▌",
                      " ▗▄▄▄▄▄▄▄▄▄▄▄▄▖",
                      "  Bob",
                      "  early  00:01",
                      " ▝▀▀▀▀▀▀▀▀▀▀▀▀▘",
                  }));
}

TEST(LayoutMessages, DatesAreShownInTheLocalTimeZone) {
  // 23:30 UTC is 01:30 the next day at UTC+2.
  const ChatLayout layout = lay_out({Msg(1, "2024-04-30T23:30:00Z", "hi")}, 40, "user", {},
                                    utc_calendar(kToday, hours{2}));
  const std::vector<std::string> rows = content(layout);
  EXPECT_EQ(rows[0], spaces(15) + "▐ Today ▌");
  EXPECT_EQ(rows[2], "  hi  01:30");
}

TEST(LayoutMessages, AnUnreadableDateGivesNoLabelNoTimeAndRepeatsTheNextLabel) {
  const ChatLayout layout = lay_out({Msg(1, "2024-05-01T10:00:00Z", "a").from("user:10", "Bob"),
                                     Msg(2, "yesterday-ish", "b").from("user:10", "Bob"),
                                     Msg(3, "2024-05-01T10:02:00Z", "c").from("user:10", "Bob")},
                                    40, "group");
  const std::vector<std::string> rows = content(layout);
  EXPECT_EQ(rows, (std::vector<std::string>{
                      spaces(15) + "▐ Today ▌",
                      " ▗▄▄▄▄▄▄▄▄▖",
                      "  Bob",
                      "  a  10:00",
                      " ▝▀▀▀▀▀▀▀▀▘",
                      " ▗▄▄▄▖",
                      "  Bob",
                      "  b",
                      " ▝▀▀▀▘",
                      spaces(15) + "▐ Today ▌",
                      " ▗▄▄▄▄▄▄▄▄▖",
                      "  Bob",
                      "  c  10:02",
                      " ▝▀▀▀▀▀▀▀▀▘",
                  }));
}

TEST(LayoutMessages, AnAlbumIsOneBubbleWithItsMediaAboveTheCaption) {
  models::MediaAsset photo = media("photo");
  photo.width = 1280;
  photo.height = 720;
  const ChatLayout layout =
      lay_out({Msg(1, "2024-05-01T10:00:00Z", "Holiday").in_album("9").with(photo),
               Msg(2, "2024-05-01T10:00:00Z").in_album("9").with(photo).edited(),
               Msg(3, "2024-05-01T10:00:00Z").in_album("9").with(photo),
               Msg(4, "2024-05-01T10:00:00Z").in_album("9").outgoing().with(photo)},
              60);
  EXPECT_EQ(content(layout), (std::vector<std::string>{
                                 spaces(25) + "▐ Today ▌",
                                 " ▗" + text::repeat("▄", 21) + "▖",
                                 "  📷 Photo · 1280×720",
                                 "  📷 Photo · 1280×720",
                                 "  📷 Photo · 1280×720",
                                 "  Holiday  edited 10:00",
                                 " ▝" + text::repeat("▀", 21) + "▘",
                                 // The outgoing photo is a bubble of its own.
                                 spaces(31) + "▗" + text::repeat("▄", 26) + "▖",
                                 spaces(31) + " 📷 Photo · 1280×720  10:00",
                                 spaces(31) + "▝" + text::repeat("▀", 26) + "▘",
                             }));
  // The album's rows belong to its last message.
  EXPECT_EQ(layout.rows[5].message_id, 3);
}

TEST(LayoutMessages, TextsOfAnAlbumAreSeparatedByABlankLine) {
  const ChatLayout layout = lay_out({Msg(1, "2024-05-01T10:00:00Z", "first").in_album("9"),
                                     Msg(2, "2024-05-01T10:00:00Z", "  \n ").in_album("9"),
                                     Msg(3, "2024-05-01T10:00:00Z", "\n\nthird  \n").in_album("9")},
                                    40);
  const std::vector<std::string> rows = shown(layout);
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 4, rows.end() - 1), (std::vector<std::string>{
                                                                            " ▗▄▄▄▄▄▄▄▄▄▄▄▄▖",
                                                                            "  first",
                                                                            "",
                                                                            "  third  10:00",
                                                                            " ▝▀▀▀▀▀▀▀▀▀▀▀▀▘",
                                                                        }));
  // The blank line is a row of the bubble.
  EXPECT_EQ(layout.rows[6].message_id, 3);
  EXPECT_EQ(layout.rows[6].spans.at(0).style.bg, (Rgb{0x18, 0x25, 0x33}));
}

TEST(LayoutMessages, ReplyQuotes) {
  models::MediaAsset voice = media("voice");
  voice.duration_seconds = 7;
  const ChatLayout layout =
      lay_out({Msg(1, "2024-05-01T10:00:00Z").from("user:10", "Bob").with(voice),
               Msg(2, "2024-05-01T10:01:00Z", "heard it").replying_to(1),
               Msg(3, "2024-05-01T10:02:00Z", "me too").outgoing().replying_to(1),
               Msg(4, "2024-05-01T10:03:00Z", "what?").replying_to(999)},
              60);
  const std::vector<std::string> rows = content(layout);
  EXPECT_EQ(rows[5], "  ▍ Bob  🎤 Voice message · 0:07");
  EXPECT_EQ(rows[9], spaces(27) + " ▍ Bob  🎤 Voice message · 0:07");
  EXPECT_EQ(rows[13], "  ▍ Reply  to an earlier message");
  const Row& incoming = layout.rows[8];
  EXPECT_EQ(span_with(incoming, "Bob").style,
            (canvas::Style{Rgb{0x80, 0xD4, 0x78}, Rgb{0x18, 0x25, 0x33}, true}));
  EXPECT_EQ(span_with(incoming, "Voice").style.fg, (Rgb{0x6D, 0x7F, 0x8F}));
  EXPECT_EQ(span_with(layout.rows[12], "Bob").style.fg, (Rgb{0xBE, 0xDE, 0xFA}));
  EXPECT_EQ(span_with(layout.rows[16], "Reply").style.fg, (Rgb{0x64, 0xB5, 0xEF}));
}

TEST(LayoutMessages, ReplyNamesAndSnippetsAreCutToTheBubble) {
  // A 20-column pane: content 14 columns, names at most 6.
  const ChatLayout layout = lay_out(
      {Msg(1, "2024-05-01T10:00:00Z", "  a long message indeed  ").from("user:1", "Maximilian"),
       Msg(2, "2024-05-01T10:01:00Z", "ok").replying_to(1)},
      20);
  const std::vector<std::string> rows = content(layout);
  EXPECT_NE(std::find(rows.begin(), rows.end(), "  ▍ Maxim…  a l…"), rows.end());
}

TEST(LayoutMessages, LinksAreUnderlinedAndMentionsColoured) {
  const ChatLayout layout =
      lay_out({Msg(1, "2024-05-01T10:00:00Z", "see https://x.org @bob"),
               Msg(2, "2024-05-01T10:01:00Z", "see https://x.org @bob").outgoing()},
              60);
  const Row& incoming = layout.rows[5];
  EXPECT_EQ(span_with(incoming, "https").style,
            (canvas::Style{Rgb{0x6A, 0xB3, 0xF3}, Rgb{0x18, 0x25, 0x33}, false, true}));
  EXPECT_EQ(span_with(incoming, "@bob").style,
            (canvas::Style{Rgb{0x6A, 0xB3, 0xF3}, Rgb{0x18, 0x25, 0x33}, false, false}));
  const Row& outgoing = layout.rows[8];
  EXPECT_EQ(span_with(outgoing, "https").style.fg, (Rgb{0xBE, 0xDE, 0xFA}));
  EXPECT_TRUE(span_with(outgoing, "https").style.underline);
}

TEST(LayoutMessages, LongWordsAndWideCharactersWrapToTheBubble) {
  const ChatLayout layout =
      lay_out({Msg(1, "2024-05-01T10:00:00Z", "abcdefghijklmnopqrstuvwxyz 日本語のテキスト")}, 20);
  EXPECT_EQ(content(layout), (std::vector<std::string>{
                                 "     ▐ Today ▌",
                                 " ▗▄▄▄▄▄▄▄▄▄▄▄▄▄▄▖",
                                 "  abcdefghijklmn",
                                 "  opqrstuvwxyz",
                                 "  日本語のテキス",
                                 "  ト       10:00",
                                 " ▝▀▀▀▀▀▀▀▀▀▀▀▀▀▀▘",
                             }));
}

TEST(LayoutMessages, UnreadBandComesAfterTheDayLabelAndBeforeTheBubble) {
  const ChatLayout layout =
      lay_out({Msg(1, "2024-04-30T10:00:00Z", "old"), Msg(2, "2024-05-01T10:00:00Z", "new")}, 40,
              "user", 2);
  ASSERT_TRUE(layout.unread_row);
  const Row& band = layout.rows[*layout.unread_row];
  EXPECT_EQ(shown(band), spaces(12) + "Unread messages");
  EXPECT_EQ(band.message_id, std::nullopt);
  EXPECT_EQ(layout.unread_marker, 2);
  // 12 spaces, the text and 13 spaces across 40 columns, all on the band colour.
  ASSERT_EQ(band.spans.size(), 3u);
  EXPECT_EQ(band.spans[0].text.size(), 12u);
  EXPECT_EQ(band.spans[2].text.size(), 13u);
  for (const canvas::Span& span : band.spans) EXPECT_EQ(span.style.bg, (Rgb{0x19, 0x27, 0x36}));
  EXPECT_EQ(band.spans[1].style,
            (canvas::Style{Rgb{0x64, 0xB5, 0xEF}, Rgb{0x19, 0x27, 0x36}, true}));
  EXPECT_EQ(shown(layout.rows[*layout.unread_row - 3]), spaces(15) + "▐ Today ▌");
  EXPECT_EQ(shown(layout.rows[*layout.unread_row + 2]), " ▗▄▄▄▄▄▄▄▄▄▄▖");

  // A pane narrower than the text gets no negative padding.
  const ChatLayout narrow = lay_out({Msg(1, "2024-05-01T10:00:00Z", "x")}, 10, "user", 1);
  EXPECT_EQ(shown(narrow.rows[*narrow.unread_row]), "Unread messages");
}

TEST(LayoutMessages, TelegramTextReachesTheRowsSanitized) {
  const ChatLayout layout = lay_out({Msg(1, "2024-05-01T10:00:00Z", "red\x1b[31m text\u202e\x07")
                                         .from("user:1", "Evil\x1b]0;title\x07")
                                         .action("x"),
                                     Msg(2, "2024-05-01T10:01:00Z").action("joined\x1b[2J\u202d"),
                                     Msg(3, "2024-05-01T10:02:00Z", "ok").replying_to(1)},
                                    60, "group");
  for (const Row& row : layout.rows) {
    for (const canvas::Span& span : row.spans) {
      for (const char c : span.text) {
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20) << shown(row);
      }
      EXPECT_EQ(span.text.find("\u202e"), std::string::npos);
      EXPECT_EQ(span.text.find("\u202d"), std::string::npos);
    }
  }
}

TEST(LayoutMessages, BubbleWidthFollowsThePane) {
  struct Case {
    std::uint16_t width;
    std::size_t content;
  };
  // The widest bubble is 4/5 of the pane, at least 14 and at most the pane
  // less 3 columns and 78; never under 6.
  const Case cases[] = {{80, 62}, {200, 76}, {30, 22}, {16, 11}, {8, 4}, {3, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const ChatLayout layout =
        lay_out({Msg(1, "2024-05-01T10:00:00Z", std::string(300, 'x'))}, c.width);
    EXPECT_EQ(text::str_width(shown(layout.rows[5])), c.content + 2);
  }
}

TEST(LayoutMessages, TakingOverUnchangedBubblesGivesTheSameRowsAsLayingOutAfresh) {
  const auto conversation = [] {
    return std::vector<models::MessageRecord>{
        Msg(1, "2024-04-30T10:00:00Z", "first words").from("user:1", "Ann"),
        Msg(2, "2024-04-30T10:01:00Z", "more words here").from("user:1", "Ann"),
        Msg(3, "2024-05-01T09:00:00Z", "a reply").from("user:2", "Ben").replying_to(2),
        Msg(4, "2024-05-01T09:01:00Z", "mine").outgoing(),
        Msg(5, "2024-05-01T09:02:00Z", "last one").from("user:2", "Ben")};
  };
  struct Case {
    const char* name;
    std::function<void(std::vector<models::MessageRecord>&)> change;
    std::uint16_t width = 50;
  };
  const Case cases[] = {
      {"nothing", [](auto&) {}},
      {"a new message", [](auto& m) { m.push_back(Msg(6, "2024-05-01T09:03:00Z", "new")); }},
      {"an edited text", [](auto& m) { m[3].text = "mine, edited"; }},
      {"the replied message edited", [](auto& m) { m[1].text = "changed words"; }},
      {"a sender renamed", [](auto& m) { m[0].sender->name = "Anna"; }},
      {"a deleted message that splits a run", [](auto& m) { m.erase(m.begin() + 3); }},
      {"a message between two of one run",
       [](auto& m) { m.insert(m.begin() + 1, Msg(1, "2024-04-30T10:00:30Z", "x").outgoing()); }},
      {"another width", [](auto&) {}, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<models::MessageRecord> before = conversation();
    ChatLayout previous = lay_out(before, 50, "group", 4);
    std::vector<models::MessageRecord> after = conversation();
    c.change(after);
    if (std::string_view(c.name) == "a message between two of one run") {
      // Keep the IDs ascending: renumber after the insertion.
      for (std::size_t i = 0; i < after.size(); ++i) after[i].id = static_cast<std::int32_t>(i + 1);
    }
    const ChatLayout fresh = lay_out(after, c.width, "group", 4);
    const ChatLayout reused =
        layout_messages(Conversation{"group", after, 4, 7}, c.width, utc_calendar(), &previous);
    EXPECT_EQ(reused.rows, fresh.rows);
    EXPECT_EQ(reused.unread_row, fresh.unread_row);
    ASSERT_EQ(reused.bubbles.size(), fresh.bubbles.size());
    for (std::size_t i = 0; i < fresh.bubbles.size(); ++i) {
      EXPECT_EQ(reused.bubbles[i].first_row, fresh.bubbles[i].first_row);
      EXPECT_EQ(reused.bubbles[i].row_count, fresh.bubbles[i].row_count);
      EXPECT_EQ(reused.bubbles[i].group, fresh.bubbles[i].group);
    }
  }
}

TEST(MediaLabel, DescribesEachKind) {
  const auto asset = [](std::string kind, auto&&... setters) {
    models::MediaAsset a = media(std::move(kind));
    (setters(a), ...);
    return a;
  };
  const auto name = [](std::string n) { return [n](models::MediaAsset& a) { a.file_name = n; }; };
  const auto size = [](std::uint64_t s) {
    return [s](models::MediaAsset& a) { a.size_bytes = s; };
  };
  const auto length = [](double d) {
    return [d](models::MediaAsset& a) { a.duration_seconds = d; };
  };
  const auto dims = [](std::uint32_t w, std::uint32_t h) {
    return [w, h](models::MediaAsset& a) {
      a.width = w;
      a.height = h;
    };
  };
  struct Case {
    models::MediaAsset asset;
    std::string label;
  };
  const Case cases[] = {
      {asset("photo", dims(1280, 720), size(250000), name("x.jpg")), "📷 Photo · 1280×720 · 244 KB"},
      {asset("video", name("clip.mp4"), dims(640, 480), length(3661.9)),
       "🎬 clip.mp4 · 640×480 · 1:01:01"},
      {asset("voice", length(59.9)), "🎤 Voice message · 0:59"},
      {asset("voice", length(3600)), "🎤 Voice message · 1:00:00"},
      {asset("voice", length(-5)), "🎤 Voice message · 0:00"},
      {asset("audio", name("song.mp3"), length(187)), "🎵 song.mp3 · 3:07"},
      {asset("audio"), "🎵 Audio"},
      {asset("video_note", dims(1, 1)), "📹 Video message"},
      {asset("animation", dims(320, 240)), "🎥 GIF · 320×240"},
      {asset("sticker", name("s.webp")), "✨ Sticker"},
      {asset("document", name("  "), size(1023)), "📄 File · 1023 B"},
      {asset("document", name("report\x1b[1m.pdf"), size(1024)), "📄 report[1m.pdf · 1.0 KB"},
      {asset("document", size(10240)), "📄 File · 10 KB"},
      {asset("document", size(3565158)), "📄 File · 3.4 MB"},
      {asset("document", size(5ULL << 40)), "📄 File · 5120 GB"},
      {asset("hologram", name("h.bin")), "📄 File"},
      {asset("photo", [](models::MediaAsset& a) { a.width = 1280; }), "📷 Photo"},
  };
  for (const Case& c : cases) EXPECT_EQ(media_label(c.asset), c.label);
}

}  // namespace
}  // namespace tui::layout
