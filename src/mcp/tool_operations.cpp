#include "mcp/tool_operations.h"

#include <utility>

namespace mcp {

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
asio::awaitable<models::MessagePage> run_read_chat(service::Service& service,
                                                   models::ReadChatRequest request) {
  co_return co_await service.read_chat(std::move(request));
}

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<models::DownloadedMedia> run_download_media(service::Service& service,
                                                            models::DownloadMediaRequest request) {
  co_return co_await service.download_media(std::move(request));
}

}  // namespace mcp
