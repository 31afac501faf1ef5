#include <asio/experimental/awaitable_operators.hpp>
#include <asio/signal_set.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <csignal>
#include <utility>
#include <variant>

#include "auth/qr_login.h"
#include "mtproto/async/outcome.h"
#include "mtproto/error.h"
#include "os/signals.h"

namespace auth {

asio::awaitable<QrOutcome> await_qr_login(asio::awaitable<QrOutcome> qr_phase,
                                          std::chrono::steady_clock::duration limit) {
  using namespace asio::experimental::awaitable_operators;
  const auto executor = co_await asio::this_coro::executor;

  // A signal the process ignores (SIGHUP under nohup, SIGINT for a script's background job) is
  // not watched, so that it stays ignored.
  asio::signal_set ctrl_c(executor);
  if (!os::is_ignored(SIGINT)) {
    asio::error_code watch_error;
    ctrl_c.add(SIGINT, watch_error);
    if (watch_error) {
      throw mtproto::Error(watch_error.message()).with_context("Cannot handle Ctrl-C");
    }
  }
  // The signals that would end the process at once, leaving the SVG file with the login code
  // behind: watched too, so that it goes first. Should they not be watchable, they keep their
  // default action.
  asio::signal_set ending(executor);
  os::watch_unless_ignored(ending, {SIGTERM, SIGHUP, SIGQUIT});
  asio::steady_timer deadline(executor, limit);

  auto first = co_await (
      mtproto::async::capture(std::move(qr_phase)) || deadline.async_wait(asio::use_awaitable) ||
      ctrl_c.async_wait(asio::use_awaitable) || ending.async_wait(asio::use_awaitable));
  switch (first.index()) {
    case 0:
      // A failure of the phase ends the race at once, and is thrown here.
      co_return std::get<0>(first).take();
    case 1:
      throw mtproto::Error("QR login timed out; run `vintorak login` to try again");
    case 2:
      throw mtproto::Error("QR login cancelled");
    default:
      throw os::EndingSignal(std::get<3>(first));
  }
}

}  // namespace auth
