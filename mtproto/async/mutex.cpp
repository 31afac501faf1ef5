#include "mtproto/async/mutex.h"

#include <asio/co_spawn.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <deque>
#include <mutex>

#include "mtproto/async/waiter.h"

namespace mtproto::async {

namespace detail {

struct MutexState {
  explicit MutexState(const asio::any_io_executor& executor)
      : strand(asio::make_strand(executor)) {}

  Strand strand;
  std::mutex mutex;
  bool locked = false;
  std::deque<std::shared_ptr<Waiter>> waiters;
};

}  // namespace detail

// Both end the process should the wake-up fail: see mutex.h.
// NOLINTBEGIN(bugprone-exception-escape)
Mutex::Guard& Mutex::Guard::operator=(Guard&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
  }
  return *this;
}

Mutex::Guard::~Guard() { release(); }
// NOLINTEND(bugprone-exception-escape)

void Mutex::Guard::release() {
  if (!state_) return;
  auto state = std::move(state_);
  std::lock_guard lock(state->mutex);
  if (state->waiters.empty()) {
    state->locked = false;
    return;
  }
  // Hand the lock straight to the longest waiter, so nobody can overtake it.
  auto waiter = std::move(state->waiters.front());
  state->waiters.pop_front();
  waiter->woken = true;
  detail::wake(state->strand, std::move(waiter));
}

Mutex::Mutex(const asio::any_io_executor& executor)
    : state_(std::make_shared<detail::MutexState>(executor)) {}

asio::awaitable<Mutex::Guard> Mutex::lock() {
  co_return co_await detail::run_on_strand(state_->strand, lock_on_strand(state_));
}

// Runs on the state's strand. The guard is made here, as soon as the lock is
// ours, so a result that never reaches the caller still unlocks when dropped.
asio::awaitable<Mutex::Guard> Mutex::lock_on_strand(std::shared_ptr<detail::MutexState> state) {
  std::shared_ptr<detail::Waiter> waiter;
  {
    std::lock_guard lock(state->mutex);
    if (!state->locked) {
      state->locked = true;
      co_return Guard(state);
    }
    waiter = std::make_shared<detail::Waiter>(state->strand, asio::steady_timer::time_point::max());
    state->waiters.push_back(waiter);
  }
  asio::error_code error;
  co_await waiter->timer.async_wait(asio::redirect_error(asio::use_awaitable, error));

  std::lock_guard lock(state->mutex);
  if (waiter->woken) co_return Guard(state);
  std::erase(state->waiters, waiter);
  throw asio::system_error(asio::error::operation_aborted);
}

}  // namespace mtproto::async
