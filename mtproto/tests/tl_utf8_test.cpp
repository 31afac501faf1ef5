#include "mtproto/tl/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mtproto::tl {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(Utf8, RepairReplacesEachMaximalIllFormedSubsequence) {
  struct Case {
    std::string input;
    std::string repaired;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"plain ascii", "plain ascii"},
      {"\xD0\xBC\xD0\xB8\xD1\x80 \xF0\x9F\x91\x8B", "\xD0\xBC\xD0\xB8\xD1\x80 \xF0\x9F\x91\x8B"},
      {"\xEF\xBF\xBF", "\xEF\xBF\xBF"},                        // U+FFFF is a character
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},                // U+10FFFF, the last one
      {"a\x80z", "a" + kReplacement + "z"},                    // lone continuation byte
      {"\xC0\xAF", kReplacement + kReplacement},               // overlong '/'
      {"\xE0\x80\xAF", kReplacement + kReplacement + kReplacement},  // overlong, 3 bytes
      {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},  // surrogate D800
      {"\xF4\x90\x80\x80", std::string(4, 'x')},               // past U+10FFFF (filled below)
      {"\xE2\x82", kReplacement},                              // truncated at the end
      {"\xE2\x82z", kReplacement + "z"},                       // truncated before ASCII
      {"\xF0\x9F\x91z", kReplacement + "z"},                   // truncated 4-byte form
      {"\xF8\x88\x80\x80\x80", std::string(5, 'x')},           // old 5-byte form
      {"\xFF\xFE", kReplacement + kReplacement},
  };
  for (Case c : cases) {
    if (c.repaired == std::string(c.input.size(), 'x')) {
      c.repaired.clear();
      for (std::size_t i = 0; i < c.input.size(); ++i) c.repaired += kReplacement;
    }
    EXPECT_EQ(repair_utf8(c.input), c.repaired) << c.input;
    EXPECT_EQ(is_valid_utf8(c.input), c.input == c.repaired) << c.input;
    EXPECT_TRUE(is_valid_utf8(repair_utf8(c.input))) << c.input;
  }
}

}  // namespace
}  // namespace mtproto::tl
