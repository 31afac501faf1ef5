#include "tui/view/pieces.h"

#include <gtest/gtest.h>

#include "tui/palette/palette.h"
#include "unit/tui/view/screen_text.h"

namespace tui::view {
namespace {

using namespace std::chrono_literals;
using canvas::Buffer;
using canvas::Rect;
using canvas::Rgb;
using testing::row_text;

const anim::Instant kT0 = anim::Instant{} + 100h;

TEST(Pill, IsCentredWithRoundedEnds) {
  Buffer buffer(20, 1, palette::kText, palette::kScreen);
  draw_pill(buffer, Rect{2, 0, 16, 1}, 0, "Today");
  // 9 columns centred in 16 from column 2: start 5.
  EXPECT_EQ(row_text(buffer, 0), "     ▐ Today ▌");
  EXPECT_EQ(testing::fg_at(buffer, 5, 0), palette::kPill);
  EXPECT_EQ(testing::bg_at(buffer, 5, 0), palette::kScreen);
  EXPECT_EQ(testing::fg_at(buffer, 7, 0), palette::kPillText);
  EXPECT_EQ(testing::bg_at(buffer, 7, 0), palette::kPill);
  EXPECT_EQ(testing::fg_at(buffer, 13, 0), palette::kPill);
}

TEST(Pill, WiderThanItsAreaStartsAtTheAreaAndIsClipped) {
  Buffer buffer(12, 1, palette::kText, palette::kScreen);
  draw_pill(buffer, Rect{3, 0, 4, 1}, 0, "Beginning of the conversation");
  EXPECT_EQ(row_text(buffer, 0), "   ▐ Beginni");
}

TEST(ChatKindLabel, NamesTheKindAndTheHandle) {
  struct Case {
    std::string kind;
    std::optional<std::string> username;
    const char* label;
  };
  const Case cases[] = {
      {"user", std::nullopt, "personal chat"}, {"user", "ada", "@ada"},
      {"group", std::nullopt, "group"},        {"group", "club", "group · @club"},
      {"channel", "news", "channel · @news"},  {"channel", std::nullopt, "channel"},
      {"bot", std::nullopt, "personal chat"},  {"user", "a\x1b[2Jb\u202e", "@a[2Jb"},
  };
  for (const Case& c : cases) {
    models::ChatSummary chat;
    chat.kind = c.kind;
    chat.username = c.username;
    EXPECT_EQ(chat_kind_label(chat), c.label) << c.kind;
  }
}

TEST(AvatarInitial, TakesTheFirstNarrowLetterOrDigitInUpperCase) {
  struct Case {
    const char* name;
    const char* initial;
  };
  const Case cases[] = {
      {"alice", "A"},      {" bob", "B"},    {"🎉🎉", "•"},      {"!!!", "•"},
      {"", "•"},           {"42 club", "4"}, {"ßtraße", "SS"}, {"日本 team", "T"},
      {"\u202eevil", "E"}, {"élan", "É"},    {"— ω", "Ω"},
  };
  for (const Case& c : cases) EXPECT_EQ(avatar_initial(c.name), c.initial) << c.name;
}

TEST(SkeletonShimmer, LightsOnlySkeletonCellsInASlantedBand) {
  Buffer buffer(30, 3, palette::kText, palette::kScreen);
  buffer.fill_rect(Rect{0, 0, 30, 3}, palette::kSkeleton);
  // Text over the skeleton in another colour keeps its colour.
  buffer.put_str(5, 0, "x", 1, canvas::Style{palette::kAccent});
  const Rect area{0, 0, 30, 3};
  // 0.5 s at 38 columns a second: the band's centre is at column -1 on row 0.
  skeleton_shimmer(buffer, area, kT0 + 500ms, kT0);
  EXPECT_EQ(testing::fg_at(buffer, 5, 0), palette::kAccent);
  // Row 0, column 0: d = 1, f = 0.8 -> (51, 68, 87).
  EXPECT_EQ(testing::bg_at(buffer, 0, 0), (Rgb{51, 68, 87}));
  // Row 0, column 7: d = 8, f = 0.1 -> (35, 49, 63).
  EXPECT_EQ(testing::bg_at(buffer, 7, 0), (Rgb{35, 49, 63}));
  EXPECT_EQ(testing::bg_at(buffer, 8, 0), palette::kSkeleton);
  // Further down the band lies further left.
  EXPECT_EQ(testing::bg_at(buffer, 0, 2), (Rgb{44, 59, 76}));
  // Before the start nothing is lit yet (band at -20).
  Buffer early(30, 1, palette::kText, palette::kSkeleton);
  skeleton_shimmer(early, Rect{0, 0, 30, 1}, kT0 - 1s, kT0);
  for (const canvas::Cell& cell : early.row(0)) EXPECT_EQ(cell.bg, palette::kSkeleton);
}

TEST(VisibleLines, KeepsTheLinesInsideTheArea) {
  const Rect area{0, 5, 10, 3};
  using L = VisibleLine;
  EXPECT_EQ(visible_lines(0, area, 2), (std::vector<L>{{0, 5}, {1, 6}}));
  EXPECT_EQ(visible_lines(-1, area, 2), (std::vector<L>{{1, 5}}));
  EXPECT_EQ(visible_lines(2, area, 2), (std::vector<L>{{0, 7}}));
  EXPECT_EQ(visible_lines(-4, area, 6), (std::vector<L>{{4, 5}, {5, 6}}));
  EXPECT_TRUE(visible_lines(3, area, 2).empty());
  EXPECT_TRUE(visible_lines(-2, area, 2).empty());
}

TEST(Placement, SignedPositionsNeverWrap) {
  EXPECT_EQ(canvas::clipped_rect(-3, 2, 10, 4), (Rect{0, 2, 7, 4}));
  EXPECT_EQ(canvas::clipped_rect(5, -1, 10, 1), (Rect{5, 0, 10, 0}));
  EXPECT_EQ(canvas::clipped_rect(70000, 1, -5, 1), (Rect{65535, 1, 0, 1}));
  EXPECT_EQ(canvas::centred(10, 20, 30), 10);
  EXPECT_EQ(canvas::centred(10, 20, 4), 18);
  EXPECT_EQ(true_modulo(-1, 3), 2);
  EXPECT_EQ(true_modulo(-6, 6), 0);
  EXPECT_EQ(true_modulo(-3, 6), 3);

  Buffer buffer(10, 2, palette::kText, palette::kScreen);
  EXPECT_EQ(canvas::put_text(buffer, 2, -1, "x", 5, {}), 0);
  EXPECT_EQ(canvas::put_text(buffer, 2, 0, "x", -5, {}), 0);
  EXPECT_EQ(canvas::put_text(buffer, -4, 1, "ab", 5, {}), 2);
  EXPECT_EQ(row_text(buffer, 1), "ab");
}

}  // namespace
}  // namespace tui::view
