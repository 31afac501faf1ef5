#include "app/commands.h"
#include "mcp/run.h"

namespace app {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<void> run_mcp(config::Config config, const Runtime& runtime) {
  co_await mcp::run(std::move(config), runtime.workers);
}

}  // namespace app
