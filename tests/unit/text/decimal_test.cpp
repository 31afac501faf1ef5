#include "text/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace text {
namespace {

struct Case {
  std::string input;
  std::int64_t value;  // when reason is empty
  std::string reason;
};

TEST(ParseDecimal, ReadsWholeTextAsDecimal) {
  const Case cases[] = {
      {"0", 0, ""},
      {"010", 10, ""},
      {"+7", 7, ""},
      {"-7", -7, ""},
      {"-9223372036854775808", INT64_MIN, ""},
      {"9223372036854775807", INT64_MAX, ""},
      {"", 0, "cannot parse integer from empty string"},
      {"+", 0, "invalid digit found in string"},
      {"-", 0, "invalid digit found in string"},
      {"++1", 0, "invalid digit found in string"},
      {" 5", 0, "invalid digit found in string"},
      {"5 ", 0, "invalid digit found in string"},
      {"4.2", 0, "invalid digit found in string"},
      {"0x10", 0, "invalid digit found in string"},
      {"9223372036854775808", 0, "number too large to fit in target type"},
      {"-9223372036854775809", 0, "number too small to fit in target type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    if (c.reason.empty()) {
      EXPECT_EQ(parse_decimal<std::int64_t>(c.input), c.value);
    } else {
      try {
        parse_decimal<std::int64_t>(c.input);
        ADD_FAILURE() << "accepted";
      } catch (const InvalidNumber& error) {
        EXPECT_EQ(error.what(), c.reason);
      }
    }
  }
}

TEST(ParseDecimal, UnsignedRefusesMinusAndKeepsFullRange) {
  EXPECT_EQ(parse_decimal<std::uint64_t>("18446744073709551615"), UINT64_MAX);
  EXPECT_THROW(parse_decimal<std::uint64_t>("18446744073709551616"), InvalidNumber);
  EXPECT_THROW(parse_decimal<std::uint64_t>("-0"), InvalidNumber);
  EXPECT_EQ(parse_decimal<std::int32_t>("2147483647"), INT32_MAX);
  EXPECT_THROW(parse_decimal<std::int32_t>("2147483648"), InvalidNumber);
}

TEST(ParseDecimal, TheFirstFaultFromTheLeftIsTheReason) {
  const std::pair<std::string, std::string> cases[] = {
      {"99999999999999999999x", "number too large to fit in target type"},
      {"-99999999999999999999x", "number too small to fit in target type"},
      {"12x99999999999999999999", "invalid digit found in string"},
  };
  for (const auto& [input, reason] : cases) {
    SCOPED_TRACE(input);
    const auto read = read_decimal<std::int64_t>(input);
    ASSERT_TRUE(std::holds_alternative<const char*>(read));
    EXPECT_EQ(std::string(std::get<const char*>(read)), reason);
  }
}

TEST(TryParseDecimal, SixteenBitsAcceptOnlyAnOptionalPlusAndDigits) {
  const std::vector<std::pair<std::string, std::optional<std::uint16_t>>> cases = {
      {"0", 0},   {"+5", 5},    {"0005", 5}, {"65535", 65535}, {"65536", {}}, {"99999999999", {}},
      {"", {}},   {"+", {}},    {"-1", {}},  {"++1", {}},      {" 1", {}},    {"1 ", {}},
      {"1a", {}}, {"0x10", {}},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(try_parse_decimal<std::uint16_t>(text), value);
  }
}

}  // namespace
}  // namespace text
