#pragma once

#include <asio/awaitable.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/signal_set.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <utility>
#include <variant>

#include "mtproto/async/outcome.h"
#include "os/signals.h"

namespace app {

// Watches the signals that would end the process at once (Ctrl-C, SIGTERM, SIGHUP, SIGQUIT), but
// none that the process was started to ignore: those keep ignoring.
void watch_ending_signals(asio::signal_set& signals);

// Runs `work` so that an ending signal, instead of ending the process where it stands, cancels the
// work and lets it unwind (a file it was writing is removed), then throws os::EndingSignal, by
// which the entry ends the process as the signal would have.
template <class T>
asio::awaitable<T> unwound_by_ending_signals(asio::awaitable<T> work) {
  using namespace asio::experimental::awaitable_operators;
  asio::signal_set ending(co_await asio::this_coro::executor);
  watch_ending_signals(ending);
  auto first =
      co_await (mtproto::async::capture(std::move(work)) || ending.async_wait(asio::use_awaitable));
  if (first.index() == 1) throw os::EndingSignal(std::get<1>(first));
  co_return std::get<0>(first).take();
}

}  // namespace app
