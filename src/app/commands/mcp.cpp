#include "app/commands.h"

namespace app {

asio::awaitable<void> run_mcp(config::Config, const Runtime&) {
  command_unavailable("mcp");
  co_return;
}

}  // namespace app
