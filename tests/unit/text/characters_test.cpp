#include "text/characters.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

TEST(FirstCharacters, CountsScalarValuesAndNeverSplitsOne) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string expected;
  };
  const Case cases[] = {
      {"hello", 3, "hel"},
      {"hi", 5, "hi"},
      {"\xc3\xa9t\xc3\xa9", 2, "\xc3\xa9t"},         // é is one character of two bytes
      {"\xf0\x9f\x98\x80x", 1, "\xf0\x9f\x98\x80"},  // an emoji of four bytes
      {"a\xffz", 2, "a\xef\xbf\xbd"},                // a bad byte counts as one U+FFFD
      {"abc", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(first_characters(c.text, c.limit), c.expected);
  }
}

}  // namespace
}  // namespace text
