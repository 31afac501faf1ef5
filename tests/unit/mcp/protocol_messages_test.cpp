#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "mcp/protocol/messages.h"

namespace mcp::protocol {
namespace {

using nlohmann::json;

struct MalformedCase {
  std::string line;
  int code;
  std::optional<json> id;
};

TEST(ProtocolMessages, MalformedLinesGetTheirErrorAndEveryIdThatCanBeRead) {
  const MalformedCase cases[] = {
      {"garbage", rpc_code::kParseError, std::nullopt},
      {R"({"jsonrpc":"2.0","id":1,"method":"ping")", rpc_code::kParseError, std::nullopt},
      {"\"caf\xe9\"", rpc_code::kParseError, std::nullopt},
      // A number past what a double holds is still JSON, though no message.
      {"5e955", rpc_code::kInvalidRequest, std::nullopt},
      {"[1,2]", rpc_code::kInvalidRequest, std::nullopt},
      {"7", rpc_code::kInvalidRequest, std::nullopt},
      {R"({"id":3,"method":"ping"})", rpc_code::kInvalidRequest, json(3)},
      {R"({"jsonrpc":"1.0","id":"a","method":"ping"})", rpc_code::kInvalidRequest, json("a")},
      {R"({"jsonrpc":"2.0","id":4})", rpc_code::kInvalidRequest, json(4)},
      {R"({"jsonrpc":"2.0","id":5,"method":7})", rpc_code::kInvalidRequest, json(5)},
      {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", rpc_code::kInvalidRequest, std::nullopt},
      {R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})", rpc_code::kInvalidRequest, std::nullopt},
      {R"({"jsonrpc":"2.0","id":true,"method":"ping"})", rpc_code::kInvalidRequest, std::nullopt},
      {R"({"jsonrpc":"2.0","id":6,"method":"ping","params":[1]})", rpc_code::kInvalidParams,
       json(6)},
  };
  for (const MalformedCase& c : cases) {
    const Message message = parse_message(c.line);
    const auto* malformed = std::get_if<Malformed>(&message);
    ASSERT_NE(malformed, nullptr) << c.line;
    EXPECT_EQ(malformed->code, c.code) << c.line;
    EXPECT_EQ(malformed->id, c.id) << c.line;
  }
}

TEST(ProtocolMessages, RequestsNotificationsAndPeerResponses) {
  const Message request = parse_message(R"({"jsonrpc":"2.0","id":-9,"method":"tools/list"})");
  ASSERT_TRUE(std::holds_alternative<Request>(request));
  EXPECT_EQ(std::get<Request>(request).id, json(-9));
  EXPECT_EQ(std::get<Request>(request).method, "tools/list");
  EXPECT_TRUE(std::get<Request>(request).params.is_null());

  // A number past what a double holds costs the request nothing: its handler refuses the value.
  const Message huge =
      parse_message(R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"x":-1e999}})");
  ASSERT_TRUE(std::holds_alternative<Request>(huge));
  EXPECT_EQ(std::get<Request>(huge).id, json(1));
  EXPECT_EQ(std::get<Request>(huge).params,
            json({{"x", -std::numeric_limits<double>::infinity()}}));

  const Message notification = parse_message(
      R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":"x"}})");
  ASSERT_TRUE(std::holds_alternative<Notification>(notification));
  EXPECT_EQ(std::get<Notification>(notification).params, json({{"requestId", "x"}}));

  // Nothing to answer: a response (this server asks nothing) and a notification with bad params.
  EXPECT_TRUE(
      std::holds_alternative<Ignored>(parse_message(R"({"jsonrpc":"2.0","id":1,"result":{}})")));
  EXPECT_TRUE(std::holds_alternative<Ignored>(
      parse_message(R"({"jsonrpc":"2.0","id":null,"error":{"code":1,"message":"x"}})")));
  EXPECT_TRUE(std::holds_alternative<Ignored>(
      parse_message(R"({"jsonrpc":"2.0","method":"notifications/initialized","params":3})")));
}

TEST(ProtocolMessages, AnswersAreCompactOneLineJsonEchoingTheId) {
  EXPECT_EQ(result_line(json("req\n1"), json{{"b", 1}, {"a", "x\ny"}}),
            R"({"id":"req\n1","jsonrpc":"2.0","result":{"a":"x\ny","b":1}})");
  EXPECT_EQ(error_line(json(7), RpcError(rpc_code::kMethodNotFound, "Method not found")),
            R"({"error":{"code":-32601,"message":"Method not found"},"id":7,"jsonrpc":"2.0"})");
  // An error to a request whose id could not be read carries no id at all.
  EXPECT_EQ(error_line(std::nullopt, RpcError(rpc_code::kParseError, "Parse error", json(1))),
            R"({"error":{"code":-32700,"data":1,"message":"Parse error"},"jsonrpc":"2.0"})");
}

}  // namespace
}  // namespace mcp::protocol
