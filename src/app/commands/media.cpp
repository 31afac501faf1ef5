#include "app/commands.h"

namespace app {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<nlohmann::json> run_media(config::Config, const cli::Media&, const Runtime&) {
  co_return command_unavailable("media");
}

}  // namespace app
