#include "service/peers/chat_id.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "mtproto/error.h"

namespace service {
namespace {

TEST(ChatId, AcceptedValuesMapBothWays) {
  const struct {
    std::string text;
    std::int64_t marked;
  } cases[] = {
      {"user:1", 1},
      {"user:1099511627775", 1099511627775},
      {"chat:1", -1},
      {"chat:999999999999", -999999999999},
      {"channel:1", -1000000000001},
      {"channel:997852516352", -1997852516352},
      {"channel:1002147483649", -2002147483649},
      {"channel:3000000000000", -4000000000000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_chat_id(c.text), c.marked) << c.text;
    EXPECT_EQ(chat_id(c.marked), c.text) << c.text;
  }
  EXPECT_EQ(parse_chat_id("user:+42"), 42);
  EXPECT_EQ(parse_chat_id("chat:007"), -7);
}

TEST(ChatId, OtherTextIsNoTypedChatId) {
  for (const std::string text : {"alice", "@user:1", "User:1", "group:5", "user 1", "", ":1"}) {
    EXPECT_EQ(parse_chat_id(text), std::nullopt) << text;
  }
}

TEST(ChatId, BadNumbersAreErrors) {
  const std::string invalid = "Invalid typed chat ID: expected a positive integer: ";
  const std::string range = "Typed chat ID is outside Telegram's valid range";
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"user:", invalid + "cannot parse integer from empty string"},
      {"user:+", invalid + "invalid digit found in string"},
      {"user:-", invalid + "invalid digit found in string"},
      {"user:1a", invalid + "invalid digit found in string"},
      {"user: 1", invalid + "invalid digit found in string"},
      {"user:1:2", invalid + "invalid digit found in string"},
      {"user:9223372036854775808", invalid + "number too large to fit in target type"},
      {"user:-9223372036854775809", invalid + "number too small to fit in target type"},
      {"user:0", range},
      {"user:-0", range},
      {"user:-5", range},
      {"user:-9223372036854775808", range},
      {"user:1099511627776", range},
      {"chat:1000000000000", range},
      {"channel:997852516353", range},
      {"channel:1002147483648", range},
      {"channel:3000000000001", range},
  };
  for (const auto& c : cases) {
    try {
      parse_chat_id(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const mtproto::Error& error) {
      EXPECT_EQ(error.joined(), c.message) << c.text;
    }
  }
}

TEST(ChatId, PeerIdsFromTelegramThatNameNoChatAreErrors) {
  for (const std::int64_t marked :
       {std::int64_t{0}, (std::int64_t{1} << 40) + 1, std::int64_t{-1000000000000},
        std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
    EXPECT_THROW(chat_id(marked), mtproto::Error) << marked;
  }
  EXPECT_EQ(chat_id(std::int64_t{1} << 40), "user:1099511627776");
  EXPECT_EQ(chat_id(-9000000000000), "channel:8000000000000");
}

}  // namespace
}  // namespace service
