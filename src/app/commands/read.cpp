#include "app/commands.h"

namespace app {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<nlohmann::json> run_read(config::Config, const cli::Read&, const Runtime&) {
  co_return command_unavailable("read");
}

}  // namespace app
