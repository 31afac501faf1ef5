#include "mtproto/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace mtproto::utf8 {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

struct RepairCase {
  std::string input;
  std::string repaired;
};

// One U+FFFD per maximal ill-formed subpart; the input is valid exactly when
// repairing leaves it as it is.
TEST(Utf8, RepairReplacesEachMaximalIllFormedSubpart) {
  const RepairCase cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"plain ascii", "plain ascii"},
      {"\xD0\xBC\xD0\xB8\xD1\x80 \xF0\x9F\x91\x8B", "\xD0\xBC\xD0\xB8\xD1\x80 \xF0\x9F\x91\x8B"},
      {"\xEF\xBF\xBF", "\xEF\xBF\xBF"},  // U+FFFF is a character
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xD0\x97\xD1\x83\xD0\xB2\xD1\x80\xD0\xB0", "\xD0\x97\xD1\x83\xD0\xB2\xD1\x80\xD0\xB0"},
      {"\xD0\x97\xD1\x83\xD0\xB2\xD1\x80\xD0\xB0 \xF0\x9F\x98\x80",
       "\xD0\x97\xD1\x83\xD0\xB2\xD1\x80\xD0\xB0 \xF0\x9F\x98\x80"},
      {"\xD0\x97\xD1\x83\xD0\xB2\xD1\x80\xD0\xB0 \xF0\x9F\x99\x82",
       "\xD0\x97\xD1\x83\xD0\xB2\xD1\x80\xD0\xB0 \xF0\x9F\x99\x82"},
      {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\xC2\x9B", "\xC2\x9B"},                  // U+009B, well-formed
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF, the last scalar value
      {"a\x80z", "a" + R + "z"},                 // lone continuation byte
      {"\x9B", R},                               // a C1 control byte on its own
      {"a\xE2\x82", "a" + R},                    // cut off at the end
      {"abc\xE2\x82", "abc" + R},
      {"\xE2\x82", R},
      {"\xE2\x82x", R + "x"},  // cut off before an ASCII byte
      {"\xE2\x82\x41", R + "A"},
      {"\xF0\x9F\x98z", R + "z"},
      {"\xE2\x82z", R + "z"},
      {"\xF0\x9F\x91z", R + "z"},
      {"\xF0\x9F\x98\x80\x80", "\xF0\x9F\x98\x80" + R},  // extra continuation byte
      {"\xC0\xAF", R + R},                               // overlong lead byte is never valid
      {"\xE0\x80\x80", R + R + R},                       // overlong three-byte form
      {"\xE0\x80\xAF", R + R + R},
      {"\xED\xA0\x80", R + R + R},                  // UTF-16 surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},          // past U+10FFFF
      {"\xF8\x88\x80\x80\x80", R + R + R + R + R},  // the old five-byte form
      {"\xFF", R},
      {"\xFF\xFE", R + R},
      {"\xFF\x41", R + "A"},
      {"a\xFF\x62", "a" + R + "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(repair(c.input), c.repaired);
    EXPECT_EQ(is_valid(c.input), c.input == c.repaired);
    EXPECT_TRUE(is_valid(repair(c.input)));
    std::string appended = "kept ";
    append_repaired(appended, c.input);
    EXPECT_EQ(appended, "kept " + c.repaired);
  }
}

struct DecodeCase {
  std::string text;
  std::size_t pos;
  char32_t code_point;
  std::size_t length;
  bool valid;
};

TEST(Utf8, DecodeGivesTheCharacterOrTheMaximalIllFormedSubpart) {
  const DecodeCase cases[] = {
      {"A", 0, 'A', 1, true},
      {"a\xC3\xA9", 1, 0xE9, 2, true},
      {"\xC2\x80", 0, 0x80, 2, true},
      {"\xE0\xA0\x80", 0, 0x800, 3, true},
      {"\xE2\x82\xAC", 0, 0x20AC, 3, true},
      {"\xED\x9F\xBF", 0, 0xD7FF, 3, true},  // just below the surrogates
      {"\xEE\x80\x80", 0, 0xE000, 3, true},  // just above them
      {"\xF0\x90\x80\x80", 0, 0x10000, 4, true},
      {"\xF0\x9F\x98\x80", 0, 0x1F600, 4, true},
      {"\xF4\x8F\xBF\xBF", 0, 0x10FFFF, 4, true},
      {"\x80", 0, kReplacement, 1, false},
      {"\x9B", 0, kReplacement, 1, false},
      {"\xC0\xAF", 0, kReplacement, 1, false},
      {"\xE0\x80\x80", 0, kReplacement, 1, false},
      {"\xED\xA0\x80", 0, kReplacement, 1, false},
      {"\xF4\x90\x80\x80", 0, kReplacement, 1, false},
      {"\xF5\x80\x80\x80", 0, kReplacement, 1, false},
      {"\xE2(", 0, kReplacement, 1, false},
      {"\xE2\x82", 0, kReplacement, 2, false},
      {"\xF0\x9F\x98", 0, kReplacement, 3, false},
      {"\xF0\x9F\x98z", 0, kReplacement, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Decoded decoded = decode(c.text, c.pos);
    EXPECT_EQ(decoded.code_point, c.code_point);
    EXPECT_EQ(decoded.length, c.length);
    EXPECT_EQ(decoded.valid, c.valid);
    std::string out;
    append_decoded(out, c.text, c.pos, decoded);
    EXPECT_EQ(out, c.valid ? c.text.substr(c.pos, c.length) : R);
  }
}

TEST(Utf8, LeadLengthIsWhatAWellFormedLeadByteAnnounces) {
  const std::pair<std::uint8_t, std::size_t> cases[] = {
      {0x00, 0}, {0x7F, 0}, {0x80, 0}, {0xBF, 0}, {0xC0, 0}, {0xC1, 0}, {0xC2, 2},
      {0xDF, 2}, {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF4, 4}, {0xF5, 0}, {0xFF, 0},
  };
  for (const auto& [lead, length] : cases) {
    SCOPED_TRACE(static_cast<int>(lead));
    EXPECT_EQ(lead_length(lead), length);
  }
}

TEST(Utf8, AppendEncodesEveryLengthAndDecodesBack) {
  const std::pair<char32_t, std::string> cases[] = {
      {0x00, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFD, R},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& [code_point, bytes] : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(code_point));
    std::string out;
    append(out, code_point);
    EXPECT_EQ(out, bytes);
    EXPECT_EQ(encoded_length(code_point), bytes.size());
    const Decoded decoded = decode(out, 0);
    EXPECT_TRUE(decoded.valid);
    EXPECT_EQ(decoded.code_point, code_point);
    EXPECT_EQ(decoded.length, bytes.size());
  }
}

}  // namespace
}  // namespace mtproto::utf8
