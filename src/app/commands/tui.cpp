#include "app/commands.h"

namespace app {

asio::awaitable<void> run_tui(config::Config, const Runtime&) {
  command_unavailable("tui");
  co_return;
}

}  // namespace app
