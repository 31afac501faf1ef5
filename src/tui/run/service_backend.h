#pragma once

#include <asio/any_io_executor.hpp>

#include "config/config.h"
#include "service/service.h"
#include "tui/run/backend.h"

namespace tui {

// The program's chat service behind the terminal UI's backend interface.
class ServiceBackend final : public Backend {
 public:
  // Touches nothing outside the process; connects with the first operation.
  ServiceBackend(config::Config config, asio::any_io_executor workers);

  asio::awaitable<auth::LoginStatus> status() override;
  asio::awaitable<models::ChatPage> list_chats(models::ListChatsRequest request) override;
  asio::awaitable<models::MessagePage> read_chat(models::ReadChatRequest request) override;

 private:
  service::Service service_;
};

}  // namespace tui
