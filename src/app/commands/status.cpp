#include "app/commands.h"

namespace app {

asio::awaitable<nlohmann::json> run_status(const config::Config&, const Runtime&) {
  co_return command_unavailable("status");
}

}  // namespace app
