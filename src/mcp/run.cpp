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
#include "os/signals.h"

namespace mcp {

asio::awaitable<void> run(config::Config config, asio::any_io_executor workers) {
  auto handler = std::make_shared<TelegramMcp>(std::move(config), workers);
  // Its threads outlive the workers' context; they are cut off from it when this goes, as serving
  // ends, whichever way, before that context is destroyed.
  const protocol::DescriptorStream stdio(STDIN_FILENO, STDOUT_FILENO, workers);

  // The signals keep their default actions until the handshake has succeeded. The watch is set up
  // just before the answer that completes the handshake is written, so a peer that has read that
  // answer can rely on it. Ctrl-C ends the session and then the process with status 0; SIGTERM,
  // SIGHUP and SIGQUIT end the session the same way, so that a download in flight removes its
  // partial file, and then the process as the signal would. A signal the process ignores is not
  // watched, so that it stays ignored.
  const auto executor = co_await asio::this_coro::executor;
  asio::signal_set interrupts(executor);
  asio::signal_set ending(executor);
  asio::error_code watch_failure;
  protocol::RunningSession session =
      co_await protocol::serve(std::move(handler), stdio.input(), stdio.output(), workers,
                               [&interrupts, &ending, &watch_failure] {
                                 if (!os::is_ignored(SIGINT)) interrupts.add(SIGINT, watch_failure);
                                 os::watch_unless_ignored(ending, {SIGTERM, SIGHUP, SIGQUIT});
                               });
  if (watch_failure) throw mtproto::Error(watch_failure.message());

  interrupts.async_wait([session](const asio::error_code& error, int) mutable {
    if (!error) session.cancel();
  });
  // Set on this thread by the handler, which may run after this coroutine has ended.
  auto ended_by = std::make_shared<int>(0);
  ending.async_wait([session, ended_by](const asio::error_code& error, int signal_number) mutable {
    if (error) return;
    *ended_by = signal_number;
    session.cancel();
  });
  try {
    co_await session.completion();
  } catch (...) {
    interrupts.cancel();
    ending.cancel();
    throw;
  }
  interrupts.cancel();
  ending.cancel();
  if (*ended_by != 0) throw os::EndingSignal(*ended_by);
}

}  // namespace mcp
