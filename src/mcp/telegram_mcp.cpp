#include "mcp/telegram_mcp.h"

#include <utility>

#include "mcp/protocol/rpc_error.h"

namespace mcp {

namespace {

using nlohmann::json;
using protocol::RpcError;
namespace rpc_code = protocol::rpc_code;

}  // namespace

TelegramMcp::TelegramMcp(config::Config config, asio::any_io_executor workers)
    : service_(std::make_shared<service::Service>(std::move(config), std::move(workers))),
      tools_(std::make_shared<const std::vector<Tool>>(build_catalogue())),
      listed_tools_(json::array()) {
  for (const Tool& tool : *tools_) listed_tools_.push_back(tool.to_json());
}

protocol::ServerInfo TelegramMcp::get_info() const {
  return protocol::ServerInfo{"vintorak", VINTORAK_VERSION, std::string(kInstructions),
                              json{{"tools", json::object()}}};
}

asio::awaitable<json> TelegramMcp::handle_request(std::string method, json params,
                                                  protocol::AnswerTurn turn) {
  if (method == "tools/list") co_return list_tools(params);
  if (method == "tools/call") co_return co_await call_tool(std::move(params), std::move(turn));
  throw RpcError(rpc_code::kMethodNotFound, "Method not found");
}

json TelegramMcp::list_tools(const json& params) const {
  if (params.is_object() && params.contains("cursor")) {
    throw RpcError(rpc_code::kInvalidParams,
                   "The complete tool catalog fits in one response; omit cursor");
  }
  return json{{"tools", listed_tools_}};
}

std::optional<Tool> TelegramMcp::get_tool(std::string_view name) const {
  for (const Tool& tool : *tools_) {
    if (tool.name == name) return tool;
  }
  return std::nullopt;
}

asio::awaitable<json> TelegramMcp::call_tool(json params, protocol::AnswerTurn turn) {
  if (!params.is_object() || !params.contains("name") || !params["name"].is_string()) {
    throw RpcError(rpc_code::kInvalidParams, "Invalid params: name must be a string");
  }
  std::string name = params["name"].get<std::string>();
  json arguments = json::object();
  if (const auto given = params.find("arguments"); given != params.end()) {
    if (!given->is_object()) {
      throw RpcError(rpc_code::kInvalidParams, "Invalid params: arguments must be an object");
    }
    arguments = std::move(*given);
  }
  if (!get_tool(name)) throw RpcError(rpc_code::kInvalidParams, "Unknown tool: " + name);
  co_return co_await execute_tool(std::move(name), std::move(arguments), std::move(turn));
}

}  // namespace mcp
