#include "app/commands.h"
#include "app/output.h"
#include "auth/login_status.h"
#include "auth/telegram.h"

namespace app {

// No service here: the command-line status connects on its own (or not at all without a session
// file) and drops its client before the result is printed.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<CommandResult> run_status(const config::Config& config, const Runtime& runtime) {
  const auth::LoginStatus status = co_await auth::status(config, runtime.workers);
  co_return to_json(status);
}

}  // namespace app
