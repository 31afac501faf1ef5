#include "text/utf8.h"

#include <gtest/gtest.h>

namespace text {
namespace {

TEST(Utf8, ValidityRejectsIllFormedSequences) {
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8("Зувра 🙂"));
  EXPECT_FALSE(is_valid_utf8("\xff"));
  EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));      // overlong "/"
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));  // a surrogate
  EXPECT_FALSE(is_valid_utf8("abc\xe2\x82"));   // cut short
}

TEST(Utf8, LossyConversionReplacesEachBadSequence) {
  EXPECT_EQ(to_utf8_lossy("a\xff"
                          "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(to_utf8_lossy("\xe2\x82"
                          "x"),
            "\xEF\xBF\xBD"
            "x");
  EXPECT_EQ(to_utf8_lossy("Зувра"), "Зувра");
}

TEST(Utf8, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_unicode_whitespace(" \t42\n "), "42");
  EXPECT_EQ(trim_unicode_whitespace("\u00a0\u200342\u3000"), "42");  // no-break, em, ideographic
  EXPECT_EQ(trim_unicode_whitespace("\u200b42"), "\u200b42");  // zero width is not white space
  EXPECT_EQ(trim_unicode_whitespace("   "), "");
  EXPECT_EQ(trim_unicode_whitespace("a b"), "a b");
}

}  // namespace
}  // namespace text
