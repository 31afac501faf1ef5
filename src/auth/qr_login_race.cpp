#include <asio/experimental/awaitable_operators.hpp>
#include <asio/signal_set.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <csignal>
#include <exception>
#include <optional>
#include <utility>
#include <variant>

#include "auth/qr_login.h"
#include "mtproto/error.h"
#include "os/signals.h"

namespace auth {

namespace {

// The phase's result or its failure, so that a failure ends the race at once: Asio's `||`
// waits for the first success and would let an early failure sit until Ctrl-C or the limit.
struct PhaseEnd {
  std::optional<QrOutcome> outcome;
  std::exception_ptr error;
};

asio::awaitable<PhaseEnd> run_phase(asio::awaitable<QrOutcome> qr_phase) {
  PhaseEnd end;
  try {
    end.outcome = co_await std::move(qr_phase);
  } catch (...) {
    end.error = std::current_exception();
  }
  co_return end;
}

}  // namespace

asio::awaitable<QrOutcome> await_qr_login(asio::awaitable<QrOutcome> qr_phase,
                                          std::chrono::steady_clock::duration limit) {
  using namespace asio::experimental::awaitable_operators;
  const auto executor = co_await asio::this_coro::executor;

  asio::signal_set ctrl_c(executor);
  asio::error_code watch_error;
  ctrl_c.add(SIGINT, watch_error);
  if (watch_error) {
    throw mtproto::Error(watch_error.message()).with_context("Cannot handle Ctrl-C");
  }
  // The signals that would end the process at once, leaving the SVG file with the login code
  // behind: watched too, so that it goes first. Should they not be watchable, they keep their
  // default action.
  asio::signal_set ending(executor);
  for (const int signal_number : {SIGTERM, SIGHUP, SIGQUIT}) ending.add(signal_number, watch_error);
  asio::steady_timer deadline(executor, limit);

  auto first =
      co_await (run_phase(std::move(qr_phase)) || deadline.async_wait(asio::use_awaitable) ||
                ctrl_c.async_wait(asio::use_awaitable) || ending.async_wait(asio::use_awaitable));
  switch (first.index()) {
    case 0: {
      PhaseEnd& end = std::get<0>(first);
      if (end.error) std::rethrow_exception(end.error);
      co_return *end.outcome;
    }
    case 1:
      throw mtproto::Error("QR login timed out; run `vintorak login` to try again");
    case 2:
      throw mtproto::Error("QR login cancelled");
    default:
      throw os::EndingSignal(std::get<3>(first));
  }
}

}  // namespace auth
