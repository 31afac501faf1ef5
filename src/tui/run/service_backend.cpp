#include "tui/run/service_backend.h"

#include <utility>

#include "mtproto/error.h"

namespace tui {
namespace {

[[noreturn]] void operation_unavailable(std::string_view name) {
  throw mtproto::Error("The `" + std::string(name) + "` operation is not available in this build");
}

}  // namespace

ServiceBackend::ServiceBackend(config::Config config, asio::any_io_executor workers)
    : service_(std::move(config), std::move(workers)) {}

asio::awaitable<auth::LoginStatus> ServiceBackend::status() {
  co_return co_await service_.status();
}

asio::awaitable<models::ChatPage> ServiceBackend::list_chats(models::ListChatsRequest request) {
  co_return co_await service_.list_chats(std::move(request));
}

asio::awaitable<models::MessagePage> ServiceBackend::read_chat(models::ReadChatRequest) {
  operation_unavailable("read_chat");
  co_return models::MessagePage{};
}

}  // namespace tui
