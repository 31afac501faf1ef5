#include "app/commands.h"

namespace app {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<void> run_tui(config::Config, const Runtime&) {
  command_unavailable("tui");
  co_return;
}

}  // namespace app
