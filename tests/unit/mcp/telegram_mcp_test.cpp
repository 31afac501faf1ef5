#include "mcp/telegram_mcp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "mcp/protocol/messages.h"
#include "mcp/protocol/rpc_error.h"
#include "service/media/asset_ref.h"
#include "support/program/telegram.h"
#include "support/temp_dir.h"
#include "unit/mcp/mcp_test_support.h"

namespace mcp {
namespace {

using nlohmann::json;
using protocol::RpcError;

class TelegramTools : public ::testing::Test {
 protected:
  static config::Config config_without_credentials(const std::filesystem::path& data_dir) {
    config::Config config;
    config.data_dir = data_dir;
    return config;
  }

  json call(const json& params) {
    return test_support::run_on(
        pool_, mcp_->handle_request("tools/call", params, protocol::AnswerTurn(testing::turn_now)));
  }

  json call(const std::string& tool, const json& arguments) {
    return call(json{{"name", tool}, {"arguments", arguments}});
  }

  // The JSON-RPC error a request gets instead of a result.
  std::pair<int, std::string> rpc_error_of(const std::string& method, const json& params) {
    try {
      test_support::run_on(
          pool_, mcp_->handle_request(method, params, protocol::AnswerTurn(testing::turn_now)));
    } catch (const RpcError& error) {
      return {error.code(), error.what()};
    }
    return {0, "answered"};
  }

  static json error_result(const std::string& code, const std::string& message) {
    const std::string text = protocol::compact_json(
        {{"error", {{"code", code}, {"message", message}}}, {"schema_version", 1}});
    return json{{"content", {{{"type", "text"}, {"text", text}}}}, {"isError", true}};
  }

  test_support::TempDir dir_;
  const std::filesystem::path data_dir_ = dir_ / "data";
  asio::thread_pool pool_{2};
  std::shared_ptr<TelegramMcp> mcp_ =
      std::make_shared<TelegramMcp>(config_without_credentials(data_dir_), pool_.get_executor());
};

TEST_F(TelegramTools, CatalogueAndServerInformationAreWhatPeersAreShown) {
  const json golden = testing::load_golden("tools_list.json");
  EXPECT_EQ(mcp_->list_tools(json()), golden);
  EXPECT_EQ(mcp_->list_tools(json{{"_meta", {{"progressToken", 1}}}}), golden);

  const protocol::ServerInfo info = mcp_->get_info();
  const json server = testing::load_golden("server_info.json");
  EXPECT_EQ(json({{"name", info.name}, {"version", info.version}}), server["serverInfo"]);
  EXPECT_EQ(info.capabilities, server["capabilities"]);
  EXPECT_EQ(info.instructions, server["instructions"]);
}

TEST_F(TelegramTools, ProtocolErrorsComeBeforeAnyArgumentIsLookedAt) {
  const std::string catalogue = "The complete tool catalog fits in one response; omit cursor";
  const std::pair<std::string, json> cases[] = {
      {"tools/list", json{{"cursor", ""}}},
      // A cursor is refused whatever its value, null included: there is never a second page.
      {"tools/list", json{{"cursor", nullptr}}},
      {"tools/call", json{{"name", "Telegram_status"}, {"arguments", {{"x", 1}}}}},
      {"tools/call", json{{"name", "telegram_status "}}},
      {"tools/call", json{{"name", ""}}},
      {"tools/call", json{{"arguments", json::object()}}},
      {"tools/call", json{{"name", 5}}},
      {"tools/call", json{{"name", "telegram_status"}, {"arguments", json::array()}}},
      {"tools/call", json{{"name", "telegram_status"}, {"arguments", "x"}}},
      {"tools/call", json{{"name", "telegram_status"}, {"arguments", nullptr}}},
  };
  const std::pair<int, std::string> expected[] = {
      {-32602, catalogue},
      {-32602, catalogue},
      {-32602, "Unknown tool: Telegram_status"},
      {-32602, "Unknown tool: telegram_status "},
      {-32602, "Unknown tool: "},
      {-32602, "Invalid params: name must be a string"},
      {-32602, "Invalid params: name must be a string"},
      {-32602, "Invalid params: arguments must be an object"},
      {-32602, "Invalid params: arguments must be an object"},
      {-32602, "Invalid params: arguments must be an object"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(rpc_error_of(cases[i].first, cases[i].second), expected[i]) << cases[i].second;
  }
  EXPECT_EQ(rpc_error_of("resources/list", json()),
            std::make_pair(-32601, std::string("Method not found")));
}

TEST_F(TelegramTools, ArgumentsThatDoNotDecodeAreInvalidArgumentsResults) {
  struct Case {
    std::string tool;
    json arguments;
    std::string message;
  };
  const Case cases[] = {
      {"telegram_status", {{"x", 1}}, "unknown field `x`, there are no fields"},
      {"telegram_list_chats",
       {{"foo", 1}},
       "unknown field `foo`, expected one of `query`, `limit`, `cursor`"},
      {"telegram_read_chat", json::object(), "missing field `chat`"},
      {"telegram_read_chat",
       {{"zeta", 1}, {"chat", 5}},
       "invalid type: integer `5`, expected a string"},
      {"telegram_download_media",
       {{"asset_id", "a"}, {"max_bytes", -1}},
       "invalid value: integer `-1`, expected u64"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(c.tool, c.arguments), error_result("invalid_arguments", c.message)) << c.tool;
  }
  // Keys in byte order, compact: what the peer's text item holds.
  EXPECT_EQ(call("telegram_read_chat", json::object())["content"][0]["text"],
            R"({"error":{"code":"invalid_arguments","message":"missing field `chat`"},)"
            R"("schema_version":1})");
}

// Where a check lives decides the code: a value of the wrong JSON type does not decode, a value of
// the right type that the operation refuses is a failed operation. Neither connects.
TEST_F(TelegramTools, DecodingRefusesTypesAndTheOperationRefusesRanges) {
  EXPECT_EQ(call("telegram_list_chats", {{"limit", -1}}),
            error_result("invalid_arguments", "invalid value: integer `-1`, expected usize"));
  EXPECT_EQ(call("telegram_list_chats", {{"limit", 0}}),
            error_result("operation_failed", "limit must be between 1 and 200"));
  const std::string asset = service::media::AssetRef{1, "user:2000", 3, 6000}.encode();
  EXPECT_EQ(call("telegram_download_media", {{"asset_id", asset}, {"max_bytes", 0}}),
            error_result("operation_failed", "max_bytes must be between 1 and 2147483648 (2 GiB)"));
  EXPECT_FALSE(std::filesystem::exists(data_dir_));
}

TEST_F(TelegramTools, StatusWithoutSessionFileAnswersWithoutConnecting) {
  const json result = call(json{{"name", "telegram_status"}});
  EXPECT_EQ(call("telegram_status", json::object()), result);
  const json structured = {{"authorized", false},
                           {"session_file", (data_dir_ / "telegram.session").string()}};
  EXPECT_EQ(result, json({{"content", {{{"type", "text"}, {"text", structured.dump()}}}},
                          {"isError", false},
                          {"structuredContent", structured}}));
  EXPECT_FALSE(std::filesystem::exists(data_dir_));
}

TEST_F(TelegramTools, FailedOperationIsAResultAndLeavesTheToolsUsable) {
  std::filesystem::create_directory(data_dir_);
  std::ofstream(data_dir_ / "telegram.session").close();
  const json failed = call("telegram_status", json::object());
  EXPECT_EQ(failed["isError"], true);
  EXPECT_FALSE(failed.contains("structuredContent"));
  const json error = json::parse(failed["content"][0]["text"].get<std::string>());
  EXPECT_EQ(error["error"]["code"], "operation_failed");
  EXPECT_NE(error["error"]["message"].get<std::string>().find("TELEGRAM_API_ID"), std::string::npos)
      << error;

  std::filesystem::remove(data_dir_ / "telegram.session");
  EXPECT_EQ(call("telegram_status", json::object())["isError"], false);
}

}  // namespace
}  // namespace mcp
