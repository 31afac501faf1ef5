#include "auth/login.h"

#include "app/commands.h"
#include "app/output.h"

namespace app {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<CommandResult> run_login(const config::Config& config, const cli::Login& args,
                                         const Runtime& runtime) {
  const auth::LoginStatus status =
      co_await auth::login(config, args.qr_file, args.timeout, runtime.workers);
  co_return to_json(status);
}

}  // namespace app
