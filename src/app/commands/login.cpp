#include "app/commands.h"

namespace app {

asio::awaitable<nlohmann::json> run_login(const config::Config&, const cli::Login&,
                                          const Runtime&) {
  co_return command_unavailable("login");
}

}  // namespace app
