#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tui/text/text.h"
#include "unit/tui/utf8_check.h"

namespace tui::text {
namespace {

using namespace std::string_literals;

struct SanitizeCase {
  const char* name;
  std::string input;
  std::string multi_line;
  std::string single_line;
};

TEST(Sanitize, RewritesOrRemovesUnsafeCharacters) {
  const SanitizeCase cases[] = {
      {"tab", "a\tb", "a    b", "a b"},
      {"crlf", "a\r\nb", "a\nb", "a b"},
      {"unicode line and paragraph separators", "a\u2028b\u2029c", "a\nb\nc", "a b c"},
      {"escape sequence loses its escape", "\x1b[31mred", "[31mred", "[31mred"},
      {"nul, del and C0", "a\0b\x7f\x01\x0b\x0c"s + "c", "abc", "abc"},
      {"C1 control as a character", "a\u009Bb\u0085c", "abc", "abc"},
      {"bidi override and soft hyphen", "x\u202Ey\u00ADz", "xyz", "xyz"},
      {"other bidi and annotation controls", "a\u061C\u200E\u200F\u202A\u2066\u2069\uFFF9\uFFFBb",
       "ab", "ab"},
      {"joiners and zero-width space stay", "a\u200Db\u200Bc\u200C", "a\u200Db\u200Bc\u200C",
       "a\u200Db\u200Bc\u200C"},
      {"no-break space and emoji stay", "\u00A0\U0001F600\uFE0F", "\u00A0\U0001F600\uFE0F",
       "\u00A0\U0001F600\uFE0F"},
      {"lone C1 byte is replaced",
       "a\x9B"
       "b",
       "a\uFFFDb", "a\uFFFDb"},
      {"truncated sequence is replaced once", "\xF0\x9F\x98!", "\uFFFD!", "\uFFFD!"},
      {"surrogate is replaced per byte", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD",
       "\uFFFD\uFFFD\uFFFD"},
  };
  for (const SanitizeCase& c : cases) {
    EXPECT_EQ(sanitize(c.input, false), c.multi_line) << c.name;
    EXPECT_EQ(sanitize(c.input, true), c.single_line) << c.name;
  }
}

// Whatever bytes come in, what goes out holds no control character the
// terminal could act on and is valid UTF-8.
TEST(Sanitize, OutputOfArbitraryBytesIsSafe) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 2000; ++round) {
    std::string input(static_cast<size_t>(byte(random) % 24), '\0');
    for (char& c : input) c = static_cast<char>(byte(random));
    for (const bool single_line : {false, true}) {
      const std::string out = sanitize(input, single_line);
      ASSERT_TRUE(test::is_valid_utf8(out));
      for (size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        ASSERT_FALSE(b < 0x20 && !(b == '\n' && !single_line)) << static_cast<int>(b);
        ASSERT_NE(b, 0x7F);
        // U+0080 to U+009F are encoded C2 80 to C2 9F.
        if (b == 0xC2) {
          ASSERT_GT(static_cast<unsigned char>(out[i + 1]), 0x9F);
        }
      }
      EXPECT_EQ(sanitize(out, single_line), out);
    }
  }
}

struct TruncateCase {
  std::string text;
  size_t max_width;
  std::string expected;
};

TEST(Truncate, CutsToWidthWithEllipsis) {
  const TruncateCase cases[] = {
      {"hello", 5, "hello"},
      {"hello", 9, "hello"},
      {"hello", 4, "hel\u2026"},
      {"hello", 1, "\u2026"},
      {"hello", 0, ""},
      {"", 0, ""},
      {"\u4E2D\u4E2D\u4E2D", 6, "\u4E2D\u4E2D\u4E2D"},
      {"\u4E2D\u4E2D\u4E2D", 5, "\u4E2D\u4E2D\u2026"},
      {"\u4E2D\u4E2D\u4E2D", 4, "\u4E2D\u2026"},
      {"\u4E2D\u4E2D\u4E2D", 2, "\u2026"},
      {"e\u0301e\u0301e\u0301", 2, "e\u0301\u2026"},
      {"\U0001F1FA\U0001F1E6\U0001F1E9\U0001F1EA", 3, "\U0001F1FA\U0001F1E6\u2026"},
      {"a\x9B"
       "b",
       3, "a\uFFFDb"},
      {"abc\x9B", 3, "ab\u2026"},
  };
  for (const TruncateCase& c : cases) {
    const std::string out = truncate(c.text, c.max_width);
    EXPECT_EQ(out, c.expected) << c.text << " to " << c.max_width;
    EXPECT_LE(str_width(out), c.max_width) << c.text << " to " << c.max_width;
  }
}

struct ColorCase {
  std::string id;
  int index;
};

TEST(NameColorIndex, TakesTheNumberAfterTheLastColonModuloSeven) {
  const ColorCase cases[] = {
      {"user:7", 0},
      {"channel:10", 3},
      {"user:123456", 4},
      {"13", 6},
      {"a:b:9", 2},
      {"user:+8", 1},
      {"user:", 0},
      {"user:+", 0},
      {"user:12ab", 0},
      {"user:-8", 0},
      {"user:++8", 0},
      {"user: 8", 0},
      {"user:18446744073709551615", 18446744073709551615ull % 7},
      {"user:18446744073709551616", 0},
      {"", 0},
  };
  for (const ColorCase& c : cases) EXPECT_EQ(name_color_index(c.id), c.index) << c.id;
}

}  // namespace
}  // namespace tui::text
