#include "tui/run/service_backend.h"

#include <utility>

namespace tui {

ServiceBackend::ServiceBackend(config::Config config, asio::any_io_executor workers)
    : service_(std::move(config), std::move(workers)) {}

asio::awaitable<auth::LoginStatus> ServiceBackend::status() {
  co_return co_await service_.status();
}

asio::awaitable<models::ChatPage> ServiceBackend::list_chats(models::ListChatsRequest request) {
  co_return co_await service_.list_chats(std::move(request));
}

asio::awaitable<models::MessagePage> ServiceBackend::read_chat(models::ReadChatRequest request) {
  co_return co_await service_.read_chat(std::move(request));
}

}  // namespace tui
