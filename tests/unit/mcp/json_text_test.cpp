#include "mcp/protocol/json_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>

namespace mcp::protocol {
namespace {

using nlohmann::json;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(JsonText, NumbersPastADoubleReadAsInfinitiesAndTheRestAsUsual) {
  const std::string digits(400, '9');
  struct Case {
    std::string text;
    json value;
  };
  const Case cases[] = {
      {"1e400", kInfinity},
      {"-1e400", -kInfinity},
      {digits, kInfinity},
      {"-" + digits, -kInfinity},
      {"[1E+400,2,-0.5e999,3]", json::array({kInfinity, 2, -kInfinity, 3})},
      // Within range, or only too small: as the plain parser reads them.
      {"[99999999999999999999,1e-400,1e400]", json::array({1e20, 0.0, kInfinity})},
      // Inside strings nothing is a number, quotes and backslashes escaped or not.
      {R"({"1e400":"1e400","a\"1e400\\":1e400})",
       json({{"1e400", "1e400"}, {"a\"1e400\\", kInfinity}})},
      {R"({"id":7,"params":{"count":1e400,"chat":"x"}})",
       json({{"id", 7}, {"params", {{"count", kInfinity}, {"chat", "x"}}}})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_json(c.text), c.value) << c.text;
  }
}

TEST(JsonText, TextThatIsNoJsonIsRefusedWhateverItsNumbers) {
  for (const std::string text : {"[1e400,", "{\"a\":1e400}}", "1e400 x", "[1e400,-]", ""}) {
    EXPECT_THROW(parse_json(text), json::exception) << text;
  }
}

}  // namespace
}  // namespace mcp::protocol
