#include "mcp/run.h"

#include <unistd.h>

#include <asio/signal_set.hpp>
#include <asio/this_coro.hpp>
#include <csignal>
#include <memory>
#include <system_error>
#include <utility>

#include "mcp/protocol/serve.h"
#include "mcp/protocol/stdio.h"
#include "mcp/telegram_mcp.h"
#include "mtproto/error.h"

namespace mcp {

asio::awaitable<void> run(config::Config config, asio::any_io_executor workers) {
  auto handler = std::make_shared<TelegramMcp>(std::move(config), workers);
  // Its threads outlive the workers' context; they are cut off from it when this goes, as serving
  // ends, whichever way, before that context is destroyed.
  const protocol::DescriptorStream stdio(STDIN_FILENO, STDOUT_FILENO, workers);

  // Ctrl-C keeps its default action until the handshake has succeeded. The watch is set up just
  // before the answer that completes the handshake is written, so a peer that has read that
  // answer can rely on it.
  asio::signal_set interrupts(co_await asio::this_coro::executor);
  asio::error_code watch_failure;
  protocol::RunningSession session = co_await protocol::serve(
      std::move(handler), stdio.input(), stdio.output(), workers,
      [&interrupts, &watch_failure] { interrupts.add(SIGINT, watch_failure); });
  if (watch_failure) throw mtproto::Error(watch_failure.message());

  interrupts.async_wait([session](const asio::error_code& error, int) mutable {
    if (!error) session.cancel();
  });
  try {
    co_await session.completion();
  } catch (...) {
    interrupts.cancel();
    throw;
  }
  interrupts.cancel();
}

}  // namespace mcp
