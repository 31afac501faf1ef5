#include "models/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace models {
namespace {

struct Utf8Case {
  std::string input;
  std::string repaired;
};

// One U+FFFD per maximal ill-formed subpart, as Unicode recommends.
TEST(Utf8, RepairReplacesEachMaximalIllFormedSubpart) {
  const std::string r = "\xEF\xBF\xBD";
  const Utf8Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"\xD0\x97\xD1\x83\xD0\xB2\xD1\x80\xD0\xB0 \xF0\x9F\x98\x80",
       "\xD0\x97\xD1\x83\xD0\xB2\xD1\x80\xD0\xB0 \xF0\x9F\x98\x80"},
      {"a\x80z", "a" + r + "z"},            // lone continuation byte
      {"a\xE2\x82", "a" + r},               // sequence cut off at the end
      {"\xF0\x9F\x98z", r + "z"},           // cut off before an ASCII byte
      {"\xC0\xAF", r + r},                  // overlong lead byte is never valid
      {"\xE0\x80\x80", r + r + r},          // overlong three-byte form
      {"\xED\xA0\x80", r + r + r},          // UTF-16 surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\xFF\xFE", r + r},
      {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(repair_utf8(c.input), c.repaired) << c.input;
    EXPECT_EQ(is_valid_utf8(c.input), c.input == c.repaired) << c.input;
    EXPECT_TRUE(is_valid_utf8(repair_utf8(c.input))) << c.input;
  }
}

}  // namespace
}  // namespace models
