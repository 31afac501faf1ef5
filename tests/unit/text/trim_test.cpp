#include "text/trim.h"

#include <gtest/gtest.h>

namespace text {
namespace {

TEST(Trim, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_unicode_whitespace(" \t42\n "), "42");
  EXPECT_EQ(trim_unicode_whitespace("\u00a0\u200342\u3000"), "42");  // no-break, em, ideographic
  EXPECT_EQ(trim_unicode_whitespace("\u200b42"), "\u200b42");  // zero width is not white space
  EXPECT_EQ(trim_unicode_whitespace("   "), "");
  EXPECT_EQ(trim_unicode_whitespace("a b"), "a b");
}

TEST(Trim, IllFormedBytesStopTheTrim) {
  EXPECT_EQ(trim_unicode_whitespace(" \xff 42 \xc3 "), "\xff 42 \xc3");
}

TEST(Trim, AsciiTrimTakesOnlyTheGivenBytes) {
  EXPECT_EQ(trim_ascii(" \t24 80\n", " \t\n"), "24 80");
  EXPECT_EQ(trim_ascii("\n24 80\n", " \t"), "\n24 80\n");
  EXPECT_EQ(trim_ascii(" \t ", " \t"), "");
  EXPECT_EQ(trim_ascii("", " "), "");
}

}  // namespace
}  // namespace text
