#include <optional>
#include <utility>

#include "mcp/no_arguments.h"
#include "mcp/telegram_mcp.h"
#include "mcp/tool_operations.h"
#include "mcp/tool_results.h"
#include "mtproto/check.h"
#include "mtproto/error.h"

namespace mcp {

namespace {

using nlohmann::json;

// Decodes the arguments, then, once it is the call's turn, runs `operation` with the record: a
// decoding failure is the "invalid_arguments" result and no operation runs.
template <class Arguments, class Operation>
asio::awaitable<json> run_tool(json arguments, protocol::AnswerTurn turn, Operation operation) {
  std::optional<Arguments> decoded;
  try {
    decoded.emplace(parse_arguments<Arguments>(std::move(arguments)));
  } catch (const mtproto::Error& error) {
    co_return error_result("invalid_arguments", error);
  }
  co_await turn.wait();
  co_return co_await tool_result(operation(std::move(*decoded)));
}

}  // namespace

asio::awaitable<json> TelegramMcp::execute_tool(std::string name, json arguments,
                                                protocol::AnswerTurn turn) {
  service::Service& service = *service_;
  if (name == "telegram_status") {
    co_return co_await run_tool<NoArguments>(std::move(arguments), std::move(turn),
                                             [&](NoArguments) { return run_status(service); });
  }
  if (name == "telegram_list_chats") {
    co_return co_await run_tool<models::ListChatsRequest>(
        std::move(arguments), std::move(turn), [&](models::ListChatsRequest request) {
          return run_list_chats(service, std::move(request));
        });
  }
  if (name == "telegram_read_chat") {
    co_return co_await run_tool<models::ReadChatRequest>(
        std::move(arguments), std::move(turn), [&](models::ReadChatRequest request) {
          return run_read_chat(service, std::move(request));
        });
  }
  if (name == "telegram_download_media") {
    co_return co_await run_tool<models::DownloadMediaRequest>(
        std::move(arguments), std::move(turn), [&](models::DownloadMediaRequest request) {
          return run_download_media(service, std::move(request));
        });
  }
  mtproto::invariant_broken(
      "internal error: entered unreachable code: unknown tools are rejected before execution",
      __FILE__, __LINE__);
}

}  // namespace mcp
