#include "app/commands.h"

namespace app {

asio::awaitable<nlohmann::json> run_read(config::Config, const cli::Read&, const Runtime&) {
  co_return command_unavailable("read");
}

}  // namespace app
