#include "mcp/tool_operations.h"

#include <string>
#include <string_view>
#include <utility>

#include "mtproto/error.h"

namespace mcp {

namespace {

// The failure of a tool whose operation this build does not have yet.
[[noreturn]] void tool_unavailable(std::string_view name) {
  throw mtproto::Error("The `" + std::string(name) + "` tool is not available in this build");
}

}  // namespace

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<auth::LoginStatus> run_status(service::Service& service) {
  co_return co_await service.status();
}

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<models::ChatPage> run_list_chats(service::Service& service,
                                                 models::ListChatsRequest request) {
  co_return co_await service.list_chats(std::move(request));
}

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<models::MessagePage> run_read_chat(service::Service&, models::ReadChatRequest) {
  tool_unavailable("telegram_read_chat");
  co_return models::MessagePage{};
}

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<models::DownloadedMedia> run_download_media(service::Service& service,
                                                            models::DownloadMediaRequest request) {
  co_return co_await service.download_media(std::move(request));
}

}  // namespace mcp
