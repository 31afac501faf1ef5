#include "text/utf8.h"

#include <gtest/gtest.h>

namespace text {
namespace {

TEST(Utf8, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_unicode_whitespace(" \t42\n "), "42");
  EXPECT_EQ(trim_unicode_whitespace("\u00a0\u200342\u3000"), "42");  // no-break, em, ideographic
  EXPECT_EQ(trim_unicode_whitespace("\u200b42"), "\u200b42");  // zero width is not white space
  EXPECT_EQ(trim_unicode_whitespace("   "), "");
  EXPECT_EQ(trim_unicode_whitespace("a b"), "a b");
}

}  // namespace
}  // namespace text
