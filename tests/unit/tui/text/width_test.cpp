#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/text/text.h"

namespace tui::text {
namespace {

struct CharCase {
  char32_t c;
  int width;
};

TEST(CharWidth, ClassifiesCodePoints) {
  const CharCase cases[] = {
      {U'a', 1},    {0x0007, 0},  {0x001F, 0},  {0x0020, 1},  {0x007E, 1},  {0x007F, 0},
      {0x009B, 0},  {0x009F, 0},  {0x00A0, 1},  {0x02FF, 1},  {0x0300, 0},  {0x0301, 0},
      {0x036F, 0},  {0x0370, 1},  {0x4E2D, 2},  {0x1F600, 2}, {0x3000, 2},  {0x1F1E6, 1},
      {0x3099, 0},  {0x309A, 0},  {0x3098, 1},  {0x309B, 2},  {0x1100, 2},  {0x115F, 2},
      {0x1160, 0},  {0x11FF, 0},  {0x1200, 1},  {0x200B, 0},  {0x200D, 0},  {0x2010, 1},
      {0xAC00, 2},  {0xD7A3, 2},  {0xD7B0, 0},  {0xFE0F, 0},  {0xFEFF, 0},  {0xFF01, 2},
      {0xFF61, 1},  {0xFFFD, 1},  {0x2764, 1},  {0x231A, 2},  {0x1F3FB, 2}, {0x1FAF8, 2},
      {0x1FAF9, 1}, {0x20000, 2}, {0x2FFFD, 2}, {0x2FFFE, 1}, {0x3FFFD, 2}, {0xE0001, 0},
      {0xE0020, 0}, {0xE007F, 0}, {0xE0100, 0}, {0xE01EF, 0}, {0xE01F0, 1}, {0x10FFFF, 1},
  };
  for (const CharCase& c : cases) {
    EXPECT_EQ(char_width(c.c), c.width) << std::hex << "U+" << static_cast<uint32_t>(c.c);
  }
}

struct ClusterCase {
  const char* name;
  std::string cluster;
  int width;
};

TEST(GraphemeWidth, MeasuresClusters) {
  const ClusterCase cases[] = {
      {"empty", "", 0},
      {"heart with VS16", "\u2764\uFE0F", 2},
      {"heart alone", "\u2764", 1},
      {"keycap one", "1\uFE0F\u20E3", 2},
      {"keycap hash without VS16", "#\u20E3", 2},
      {"keycap star", "*\uFE0F\u20E3", 2},
      {"letter with VS16", "a\uFE0F", 1},
      {"copyright with VS16", "\u00A9\uFE0F", 2},
      {"flag", "\U0001F1FA\U0001F1E6", 2},
      {"single regional indicator", "\U0001F1FA", 1},
      {"letter with acute", "e\u0301", 1},
      {"starts with a combining mark", "\u0301", 0},
      {"wide with a combining mark", "\u4E2D\u0301", 2},
      {"thumbs up with skin tone", "\U0001F44D\U0001F3FD", 2},
      {"family", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 2},
      {"control", "\x1b", 0},
      {"invalid byte counts as U+FFFD", "\x9B", 1},
  };
  for (const ClusterCase& c : cases) EXPECT_EQ(grapheme_width(c.cluster), c.width) << c.name;
}

struct WidthCase {
  std::string text;
  size_t width;
};

TEST(StrWidth, SumsClusterWidths) {
  const WidthCase cases[] = {
      {"", 0},
      {"hello", 5},
      {"\u4E2D\u6587", 4},
      {"e\u0301te\u0301", 3},
      {"\x1b[31m", 4},
      {"\U0001F1FA\U0001F1E6\U0001F1E9\U0001F1EA", 4},
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467!", 3},
      // Invalid UTF-8: one column per maximal invalid subpart.
      {"\xF0\x9F\x98", 1},
      {"\xC0\xAF", 2},
      {"\xED\xA0\x80", 3},
      {"a\xE2\x82"
       "b",
       3},
  };
  for (const WidthCase& c : cases) EXPECT_EQ(str_width(c.text), c.width) << c.text;
}

std::vector<std::string> clusters_of(std::string_view text) {
  std::vector<std::string> clusters;
  Graphemes graphemes(text);
  while (const auto cluster = graphemes.next()) clusters.emplace_back(*cluster);
  return clusters;
}

struct SegmentationCase {
  const char* name;
  std::string text;
  std::vector<std::string> clusters;
};

TEST(Graphemes, SegmentsText) {
  const std::string ri_a = "\U0001F1E6", ri_b = "\U0001F1E7", ri_c = "\U0001F1E8";
  const std::string man = "\U0001F468", woman = "\U0001F469", girl = "\U0001F467";
  const SegmentationCase cases[] = {
      {"empty", "", {}},
      {"combining mark joins its base", "a\u0301b", {"a\u0301", "b"}},
      {"several marks", "a\u0301\u0308", {"a\u0301\u0308"}},
      {"regional indicators pair", ri_a + ri_b + ri_c, {ri_a + ri_b, ri_c}},
      {"four regional indicators", ri_a + ri_b + ri_c + ri_a, {ri_a + ri_b, ri_c + ri_a}},
      {"zwj family",
       man + "\u200D" + woman + "\u200D" + girl,
       {man + "\u200D" + woman + "\u200D" + girl}},
      {"heart on fire", "\u2764\uFE0F\u200D\U0001F525", {"\u2764\uFE0F\u200D\U0001F525"}},
      {"joiner between letters", "a\u200Db", {"a\u200D", "b"}},
      {"joiner before a non-pictograph", man + "\u200D" + "\u0301", {man + "\u200D", "\u0301"}},
      {"letter then joiner then pictograph", "a\u200D" + man, {"a\u200D", man}},
      {"skin tone", "\U0001F44D\U0001F3FD", {"\U0001F44D\U0001F3FD"}},
      {"carriage return and line feed", "\r\n", {"\r", "\n"}},
      {"controls never join", "a\x1b[", {"a", "\x1b", "["}},
      {"leading combining mark", "\u0301a", {"\u0301", "a"}},
      {"variation selector", "\u2764\uFE0Fx", {"\u2764\uFE0F", "x"}},
      {"hangul jamo", "\u1100\u1161\u11A8", {"\u1100\u1161\u11A8"}},
      {"tag sequence",
       "\U0001F3F4\U000E0067\U000E0062\U000E007F",
       {"\U0001F3F4\U000E0067\U000E0062\U000E007F"}},
      {"invalid bytes split",
       "a\xE2\x82"
       "b",
       {"a", "\xE2\x82", "b"}},
      {"mark joins a replaced subpart", "\xE2\x82\xCC\x81", {"\xE2\x82\xCC\x81"}},
  };
  for (const SegmentationCase& c : cases) EXPECT_EQ(clusters_of(c.text), c.clusters) << c.name;
}

TEST(Graphemes, KeepsTheUnconsumedRest) {
  Graphemes graphemes("e\u0301x");
  EXPECT_EQ(graphemes.next(), "e\u0301");
  EXPECT_EQ(graphemes.rest(), "x");
  EXPECT_EQ(graphemes.next(), "x");
  EXPECT_EQ(graphemes.next(), std::nullopt);
  EXPECT_EQ(graphemes.next(), std::nullopt);
}

}  // namespace
}  // namespace tui::text
