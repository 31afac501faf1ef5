#pragma once

#include <asio/awaitable.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/signal_set.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <csignal>
#include <utility>
#include <variant>

#include "mtproto/async/outcome.h"
#include "os/signals.h"

namespace app {

// Runs `work` so that a signal that would end the process at once (Ctrl-C, SIGTERM, SIGHUP,
// SIGQUIT) instead cancels the work and lets it unwind (a file it was writing is removed), then
// throws os::EndingSignal, by which the entry ends the process as the signal would have. A signal
// the process ignores stays ignored.
template <class T>
asio::awaitable<T> unwound_by_ending_signals(asio::awaitable<T> work) {
  using namespace asio::experimental::awaitable_operators;
  asio::signal_set ending(co_await asio::this_coro::executor);
  os::watch_unless_ignored(ending, {SIGINT, SIGTERM, SIGHUP, SIGQUIT});
  auto first =
      co_await (mtproto::async::capture(std::move(work)) || ending.async_wait(asio::use_awaitable));
  if (first.index() == 1) throw os::EndingSignal(std::get<1>(first));
  co_return std::get<0>(first).take();
}

}  // namespace app
