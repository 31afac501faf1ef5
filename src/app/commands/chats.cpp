#include "app/commands.h"

namespace app {

asio::awaitable<nlohmann::json> run_chats(config::Config, const cli::Chats&, const Runtime&) {
  co_return command_unavailable("chats");
}

}  // namespace app
