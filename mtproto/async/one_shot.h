#pragma once

#include <asio/associated_cancellation_slot.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/cancellation_type.hpp>
#include <asio/error.hpp>
#include <asio/execution/outstanding_work.hpp>
#include <asio/post.hpp>
#include <asio/prefer.hpp>
#include <asio/use_awaitable.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace mtproto::async {

// One value handed from any thread to one waiting coroutine: the reply to a
// single request. set() stores the value, or resumes the waiter with a single
// post to the waiter's own executor. That is the whole cost of a hand-off,
// where a Channel pays a post to its strand, a timer and the completion of a
// spawned wait. Only the first set() counts. Copies share one slot.
//
// One wait at a time. A wait follows the caller's cancellation (a `||` race,
// with_timeout, a cancelled spawn): a cancelled wait throws operation_aborted
// and a value set afterwards is kept for the next wait, never lost in flight.
template <typename T>
class OneShot {
 public:
  OneShot() : state_(std::make_shared<State>()) {}

  // False, and the value is dropped, when a value was set before.
  bool set(T value) {
    std::unique_ptr<Pending> pending;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->value || state_->delivered) return false;
      if (!state_->pending) {
        state_->value.emplace(std::move(value));
        return true;
      }
      state_->delivered = true;
      pending = std::move(state_->pending);
    }
    pending->complete(asio::error_code(), std::move(value));
    return true;
  }

  // The OneShot must live until the wait has ended.
  asio::awaitable<T> wait() {
    {
      std::lock_guard lock(state_->mutex);
      if (state_->value) {
        state_->delivered = true;
        T value = std::move(*state_->value);
        state_->value.reset();
        co_return value;
      }
    }
    // The initiation holds a plain pointer: GCC 12 destroys a temporary of a co_await
    // expression twice, which for a captured shared_ptr frees the state while the sender
    // still holds it.
    std::optional<T> value =
        co_await asio::async_initiate<decltype(asio::use_awaitable),
                                      void(asio::error_code, std::optional<T>)>(
            Initiation{this}, asio::use_awaitable);
    co_return std::move(*value);
  }

 private:
  // The suspended waiter's completion handler, type-erased (Asio 1.22 has no
  // any_completion_handler).
  struct Pending {
    virtual ~Pending() = default;
    // Posts the handler to its executor; called at most once.
    virtual void complete(asio::error_code error, std::optional<T> value) = 0;
  };

  template <typename Handler>
  struct PendingHandler final : Pending {
    explicit PendingHandler(Handler handler_in)
        : handler(std::move(handler_in)),
          work(asio::prefer(asio::get_associated_executor(handler),
                            asio::execution::outstanding_work.tracked)) {}

    // The work goes along with the handler and ends on the waiter's executor. Ended here, after
    // the post, it would count down on the waiter's context from the setting thread, which may by
    // then be gone: the waiter, once resumed, may finish and its context end before this thread
    // returns from the post.
    void complete(asio::error_code error, std::optional<T> value) override {
      const auto executor = asio::get_associated_executor(handler);
      asio::post(executor, [handler = std::move(handler), work = std::move(work), error,
                            value = std::move(value)]() mutable {
        { const auto ended = std::move(work); }
        std::move(handler)(error, std::move(value));
      });
    }

    Handler handler;
    // Keeps the waiter's executor running while it waits.
    decltype(asio::prefer(asio::get_associated_executor(std::declval<Handler&>()),
                          asio::execution::outstanding_work.tracked)) work;
  };

  struct Initiation {
    template <typename Handler>
    void operator()(Handler handler) const {
      suspend(self->state_, std::move(handler));
    }

    OneShot* self;
  };

  struct State {
    std::mutex mutex;
    std::optional<T> value;
    // Set once the value went to the waiter.
    bool delivered = false;
    std::unique_ptr<Pending> pending;
  };

  template <typename Handler>
  static void suspend(const std::shared_ptr<State>& state, Handler handler) {
    auto slot = asio::get_associated_cancellation_slot(handler);
    std::unique_lock lock(state->mutex);
    if (state->value) {
      // Set between wait()'s look and now.
      state->delivered = true;
      std::optional<T> value = std::move(state->value);
      state->value.reset();
      lock.unlock();
      PendingHandler<Handler>(std::move(handler)).complete(asio::error_code(), std::move(value));
      return;
    }
    if (slot.is_connected()) {
      // The slot may outlive this wait; a cancellation after the value was
      // delivered finds nothing pending and does nothing.
      slot.assign(
          [weak = std::weak_ptr<State>(state)](asio::cancellation_type) { abort_wait(weak); });
    }
    state->pending = std::make_unique<PendingHandler<Handler>>(std::move(handler));
  }

  // Resumes a waiter still waiting with operation_aborted.
  static void abort_wait(const std::weak_ptr<State>& weak) {
    auto state = weak.lock();
    if (!state) return;
    std::unique_ptr<Pending> pending;
    {
      std::lock_guard lock(state->mutex);
      pending = std::move(state->pending);
    }
    if (pending) pending->complete(asio::error::operation_aborted, std::nullopt);
  }

  std::shared_ptr<State> state_;
};

}  // namespace mtproto::async
