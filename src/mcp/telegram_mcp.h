#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "mcp/protocol/handler.h"
#include "mcp/tool_catalog.h"
#include "service/service.h"

namespace mcp {

// The `mcp` command's handler: the process's one chat service and the fixed catalogue of four
// tools. It keeps no state of its own between requests, so calls may overlap; their Telegram work
// runs one operation at a time behind the service's lock, while listing takes no lock at all.
class TelegramMcp : public protocol::Handler {
 public:
  // Touches nothing outside the process: the service connects on the first call that needs it.
  TelegramMcp(config::Config config, asio::any_io_executor workers);

  protocol::ServerInfo get_info() const override;

  // `tools/list` and `tools/call`; any other method is not offered.
  asio::awaitable<nlohmann::json> handle_request(std::string method, nlohmann::json params,
                                                 protocol::AnswerTurn turn) override;

  // The whole catalogue; a cursor is refused, since there is never a second page.
  nlohmann::json list_tools(const nlohmann::json& params) const;
  // The tool of exactly this name (same bytes, no folding or trimming).
  std::optional<Tool> get_tool(std::string_view name) const;
  // Looks the tool up (an unknown one is a JSON-RPC error) and runs it.
  asio::awaitable<nlohmann::json> call_tool(nlohmann::json params, protocol::AnswerTurn turn);
  // Decodes the arguments into the tool's record and runs its operation on the shared service
  // once it is the call's turn: an answer can be tens of MB (a page of long messages), so calls
  // that reach Telegram go one at a time, as the service would run them anyway, and only while
  // the peer reads what it was sent. Arguments that do not decode are answered at once.
  asio::awaitable<nlohmann::json> execute_tool(std::string name, nlohmann::json arguments,
                                               protocol::AnswerTurn turn);

 private:
  std::shared_ptr<service::Service> service_;
  std::shared_ptr<const std::vector<Tool>> tools_;
  nlohmann::json listed_tools_;  // the `tools` array, built once
};

}  // namespace mcp
