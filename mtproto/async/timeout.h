#pragma once

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/experimental/deferred.hpp>
#include <asio/experimental/parallel_group.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "mtproto/async/outcome.h"
#include "mtproto/async/waiter.h"
#include "mtproto/error.h"

namespace mtproto::async {

namespace detail {

// Empty when the timer won. The first of the two to finish cancels the other and both results
// arrive; the timer's is an error code, so the usual end (the operation first, the timer
// cancelled) throws nothing. A timer that ends without firing was cancelled from outside: the
// operation, cancelled too, reports that.
template <typename T>
asio::awaitable<std::optional<Outcome<T>>> race_timer(asio::awaitable<T> operation,
                                                      std::chrono::steady_clock::duration timeout) {
  const auto executor = co_await asio::this_coro::executor;
  asio::steady_timer timer(executor, timeout);
  auto [order, failure, outcome, timer_error] =
      co_await asio::experimental::make_parallel_group(
          asio::co_spawn(executor, capture(std::move(operation)), asio::experimental::deferred),
          timer.async_wait(asio::experimental::deferred))
          .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
  if (order[0] == 1 && !timer_error) co_return std::nullopt;
  if (failure) std::rethrow_exception(failure);
  co_return std::move(outcome);
}

}  // namespace detail

// Runs `operation`, and when it has not finished within `timeout` cancels it
// and throws mtproto::Error(timeout_message), e.g. "Telegram dialog request
// timed out". Errors of the operation pass through unchanged.
//
// The race runs on a strand of its own, so the operation and the timer never
// run at the same time on two threads (Asio's cancellation signals are not
// thread-safe), and the caller's cancellation is posted to that strand. An operation that consumes
// something (a queue value, a permit) can lose it when it completes just as the timer fires; the
// kit's own receive_for() and wait_for() have exact deadlines for that reason.
template <typename T>
asio::awaitable<T> with_timeout(asio::awaitable<T> operation,
                                std::chrono::steady_clock::duration timeout,
                                std::string timeout_message) {
  auto strand = asio::make_strand(co_await asio::this_coro::executor);
  auto outcome =
      co_await detail::run_on_strand(strand, detail::race_timer(std::move(operation), timeout));
  if (!outcome) throw Error(std::move(timeout_message));
  if (outcome->error) std::rethrow_exception(outcome->error);
  if constexpr (!std::is_void_v<T>) co_return std::move(*outcome->value);
}

}  // namespace mtproto::async
