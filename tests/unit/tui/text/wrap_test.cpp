#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tui/text/text.h"
#include "unit/tui/utf8_check.h"

namespace tui::text {

// Readable failures: gtest finds this through the type's namespace.
void PrintTo(const Piece& piece, std::ostream* os) {
  *os << "{" << static_cast<int>(piece.kind) << ", \"" << piece.text << "\"}";
}

namespace {

Piece plain(std::string text) { return Piece{std::move(text), Kind::Plain}; }
Piece link(std::string text) { return Piece{std::move(text), Kind::Link}; }
Piece mention(std::string text) { return Piece{std::move(text), Kind::Mention}; }

struct WrapCase {
  const char* name;
  std::string text;
  size_t width;
  std::vector<Line> lines;
};

TEST(Wrap, BreaksLinesAndMarksPieces) {
  const std::string wide = "\u4E2D";
  const WrapCase cases[] = {
      {"two words fit, space merged", "hello world", 11, {{plain("hello world")}}},
      {"two words break", "hello world", 10, {{plain("hello")}, {plain("world")}}},
      {"long word splits", "abcdefghijklmnop", 10, {{plain("abcdefghij")}, {plain("klmnop")}}},
      {"leading spaces stay", "  word", 10, {{plain("  word")}}},
      {"link keeps its space apart",
       "see https://example.com",
       40,
       {{plain("see "), link("https://example.com")}}},
      {"mention takes trailing punctuation",
       "hi @alice!",
       40,
       {{plain("hi "), mention("@alice!")}}},
      {"blank line between paragraphs", "a\n\nb", 10, {{plain("a")}, {}, {plain("b")}}},
      {"empty text", "", 10, {{}}},
      {"trailing line feed", "a\n", 10, {{plain("a")}, {}}},
      {"width 0 acts as 1", "ab", 0, {{plain("a")}, {plain("b")}}},
      {"wide character alone at width 1",
       "a" + wide + "b",
       1,
       {{plain("a")}, {plain(wide)}, {plain("b")}}},
      {"wide character moves to the next line", "ab" + wide, 3, {{plain("ab")}, {plain(wide)}}},
      {"wide word moves to the next line",
       "abc " + wide + wide,
       5,
       {{plain("abc")}, {plain(wide + wide)}}},
      {"wide characters fill the edge exactly",
       wide + wide + wide,
       4,
       {{plain(wide + wide)}, {plain(wide)}}},
      {"cluster stays whole when split",
       "ae\u0301e\u0301e\u0301",
       2,
       {{plain("ae\u0301")}, {plain("e\u0301e\u0301")}}},
      {"indentation wider than the width", "      x", 4, {{plain("   x")}}},
      {"indentation alone", "   ", 10, {{plain("   ")}}},
      {"trailing white space dropped", "word   \nx", 10, {{plain("word")}, {plain("x")}}},
      {"white space between words kept as is", "a\u00A0\u00A0b", 10, {{plain("a\u00A0\u00A0b")}}},
      {"long word continues after a short one",
       "ab cdefghijkl",
       5,
       {{plain("ab cd")}, {plain("efghi")}, {plain("jkl")}}},
      {"long link split over lines",
       "https://example.com/abc",
       10,
       {{link("https://ex")}, {link("ample.com/")}, {link("abc")}}},
      {"long link after text",
       "go https://ab.cd/efgh",
       10,
       {{plain("go "), link("https:/")}, {link("/ab.cd/efg")}, {link("h")}}},
      {"neighbouring mentions keep plain space apart",
       "@a @b",
       10,
       {{mention("@a"), plain(" "), mention("@b")}}},
      {"invalid bytes repaired",
       "a\x9B"
       "b c",
       10,
       {{plain("a\uFFFDb c")}}},
  };
  for (const WrapCase& c : cases) EXPECT_EQ(wrap(c.text, c.width), c.lines) << c.name;
}

// A long word after white space that ends exactly at the edge starts a new
// line instead of being glued to the word before.
TEST(Wrap, LongWordDoesNotGlueToThePreviousWord) {
  EXPECT_EQ(wrap("abcd efghijkl", 5),
            (std::vector<Line>{{plain("abcd")}, {plain("efghi")}, {plain("jkl")}}));
  EXPECT_EQ(wrap("ab    cdefghij", 5),
            (std::vector<Line>{{plain("ab")}, {plain("cdefg")}, {plain("hij")}}));
}

TEST(Wrap, NoLineIsWiderThanTheWidthUnlessOneClusterIs) {
  const std::string text =
      "Съешь же ещё этих мягких французских булок \u4E2D\u6587\u5B57 "
      "https://example.com/a/very/long/path @someone\u00A0#tag \U0001F1FA\U0001F1E6 x";
  for (size_t width = 1; width <= 30; ++width) {
    for (const Line& line : wrap(text, width)) {
      size_t columns = 0;
      for (const Piece& piece : line) columns += str_width(piece.text);
      EXPECT_TRUE(columns <= width || (line.size() == 1 && columns == 2))
          << "width " << width << ": " << columns;
      for (size_t i = 1; i < line.size(); ++i) EXPECT_NE(line[i - 1].kind, line[i].kind);
    }
  }
}

// Arbitrary bytes wrap into valid UTF-8 pieces, and only a cluster wider than
// the width overflows a line.
TEST(Wrap, ArbitraryBytesGiveValidPieces) {
  std::mt19937 random(5);
  const char alphabet[] = {' ',    'a',    '\n',   '\t',   '\x9B', '\xC3', '\xA9', '\xE4',
                           '\xB8', '\xAD', '\xF0', '\x9F', '\x98', '\x80', '@',    '#'};
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 30, ' ');
    for (char& c : text) c = alphabet[random() % std::size(alphabet)];
    const size_t width = random() % 6;
    for (const Line& line : wrap(text, width)) {
      size_t columns = 0;
      for (const Piece& piece : line) {
        ASSERT_TRUE(test::is_valid_utf8(piece.text));
        columns += str_width(piece.text);
      }
      EXPECT_TRUE(columns <= std::max<size_t>(width, 1) || columns == 2);
    }
  }
}

struct KindCase {
  std::string word;
  Kind kind;
};

TEST(Wrap, ClassifiesWords) {
  const KindCase cases[] = {
      {"http://a", Kind::Link},     {"HTTPS://A", Kind::Link},    {"www.example.org", Kind::Link},
      {"WWW.x", Kind::Link},        {"t.me/channel", Kind::Link}, {"T.ME/x", Kind::Link},
      {"tg://resolve", Kind::Link}, {"http:/x", Kind::Plain},     {"t.me", Kind::Plain},
      {"ftp://x", Kind::Plain},     {"@alice", Kind::Mention},    {"#1", Kind::Mention},
      {"#\u0439", Kind::Mention},   {"@\u0661", Kind::Mention},   {"@", Kind::Plain},
      {"@_x", Kind::Plain},         {"#!", Kind::Plain},          {"mail@x.org", Kind::Plain},
      {"@\x9B", Kind::Plain},
  };
  for (const KindCase& c : cases) {
    const std::vector<Line> lines = wrap(c.word, 80);
    ASSERT_EQ(lines.size(), 1u) << c.word;
    ASSERT_EQ(lines[0].size(), 1u) << c.word;
    EXPECT_EQ(lines[0][0].kind, c.kind) << c.word;
  }
}

}  // namespace
}  // namespace tui::text
