#pragma once

#include <algorithm>
#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mtproto/async/waiter.h"
#include "mtproto/error.h"

namespace mtproto::async {

// An unbounded multi-producer queue for coroutines. send() never waits and
// works from any thread; values come out in the order they went in. close()
// refuses further values but keeps the buffered ones readable. Copies share
// one channel.
//
// Asio's own experimental channel is not used: in 1.22 a receive cancelled by
// a timeout can leave it refusing later sends, and close() discards buffered
// values.
template <typename T>
class Channel {
 public:
  explicit Channel(asio::any_io_executor executor)
      : state_(std::make_shared<State>(std::move(executor))) {}

  // False, and the value is dropped, when the channel is closed.
  bool send(T value) {
    std::lock_guard lock(state_->mutex);
    if (state_->closed) return false;
    state_->items.push_back(std::move(value));
    state_->wake_all();
    return true;
  }

  void close() {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    state_->wake_all();
  }

  bool closed() const {
    std::lock_guard lock(state_->mutex);
    return state_->closed;
  }

  // The executor that the channel's own strand runs on.
  asio::any_io_executor executor() const { return state_->strand.get_inner_executor(); }

  // The next buffered value, without waiting.
  std::optional<T> try_receive() {
    std::lock_guard lock(state_->mutex);
    return state_->take();
  }

  // The next value; empty once the channel is closed and drained.
  asio::awaitable<std::optional<T>> receive() {
    if (auto value = try_receive()) co_return value;
    auto outcome = co_await detail::run_on_strand(
        state_->strand, wait_on_strand(state_, max_deadline(), Mode::Take));
    co_return std::move(outcome.value);
  }

  // As receive(), but throws mtproto::Error(timeout_message) when no value came
  // within `timeout`. A value that arrives as the time runs out stays in the
  // channel or is returned, never dropped. Prefer this to racing receive()
  // against a timer with `||`: there a value taken at the moment the timer
  // fires is discarded by Asio.
  asio::awaitable<std::optional<T>> receive_for(std::chrono::steady_clock::duration timeout,
                                                std::string timeout_message) {
    if (auto value = try_receive()) co_return value;
    auto outcome = co_await detail::run_on_strand(
        state_->strand,
        wait_on_strand(state_, asio::steady_timer::clock_type::now() + timeout, Mode::Take));
    if (outcome.timed_out) throw Error(std::move(timeout_message));
    co_return std::move(outcome.value);
  }

  // Waits until a value is buffered or the channel is closed, and takes
  // nothing. Safe to race with `||` against other sources (follow it with
  // try_receive()), since a cancelled wait() loses nothing.
  asio::awaitable<void> wait() {
    co_await detail::run_on_strand(state_->strand,
                                   wait_on_strand(state_, max_deadline(), Mode::Peek));
  }

 private:
  enum class Mode { Take, Peek };

  struct Outcome {
    std::optional<T> value;
    bool timed_out = false;
  };

  struct State {
    explicit State(const asio::any_io_executor& executor) : strand(asio::make_strand(executor)) {}

    // Called with `mutex` held.
    std::optional<T> take() {
      if (items.empty()) return std::nullopt;
      std::optional<T> value(std::move(items.front()));
      items.pop_front();
      return value;
    }

    // Called with `mutex` held. Every waiter looks again; the first to run
    // takes the value and the others go back to waiting.
    void wake_all() {
      for (auto& waiter : waiters) {
        waiter->woken = true;
        detail::wake(strand, std::move(waiter));
      }
      waiters.clear();
    }

    detail::Strand strand;
    mutable std::mutex mutex;
    std::deque<T> items;
    bool closed = false;
    std::vector<std::shared_ptr<detail::Waiter>> waiters;
  };

  static asio::steady_timer::time_point max_deadline() {
    return asio::steady_timer::time_point::max();
  }

  // Runs on the state's strand.
  static asio::awaitable<Outcome> wait_on_strand(std::shared_ptr<State> state,
                                                 asio::steady_timer::time_point deadline,
                                                 Mode mode) {
    bool deadline_passed = false;
    for (;;) {
      std::shared_ptr<detail::Waiter> waiter;
      {
        std::lock_guard lock(state->mutex);
        if (!state->items.empty() || state->closed) {
          Outcome outcome;
          if (mode == Mode::Take) outcome.value = state->take();
          co_return outcome;
        }
        if (deadline_passed) co_return Outcome{std::nullopt, true};
        waiter = std::make_shared<detail::Waiter>(state->strand, deadline);
        state->waiters.push_back(waiter);
      }
      asio::error_code error;
      co_await waiter->timer.async_wait(asio::redirect_error(asio::use_awaitable, error));

      std::lock_guard lock(state->mutex);
      if (waiter->woken) continue;
      std::erase(state->waiters, waiter);
      // Cancelled from outside: leave without touching the values.
      if (error) throw asio::system_error(asio::error::operation_aborted);
      deadline_passed = true;
    }
  }

  std::shared_ptr<State> state_;
};

}  // namespace mtproto::async
