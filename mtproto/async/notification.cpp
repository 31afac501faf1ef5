#include "mtproto/async/notification.h"

#include <asio/co_spawn.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <deque>
#include <mutex>

#include "mtproto/async/waiter.h"

namespace mtproto::async {

namespace detail {

struct NotificationState {
  explicit NotificationState(const asio::any_io_executor& executor)
      : strand(asio::make_strand(executor)) {}

  Strand strand;
  std::mutex mutex;
  bool permit = false;
  std::deque<std::shared_ptr<Waiter>> waiters;
};

}  // namespace detail

namespace {

using detail::NotificationState;

// Runs on the state's strand. True when notified, false at the deadline.
asio::awaitable<bool> wait_on_strand(std::shared_ptr<NotificationState> state,
                                     asio::steady_timer::time_point deadline) {
  std::shared_ptr<detail::Waiter> waiter;
  {
    std::lock_guard lock(state->mutex);
    if (state->permit) {
      state->permit = false;
      co_return true;
    }
    waiter = std::make_shared<detail::Waiter>(state->strand, deadline);
    state->waiters.push_back(waiter);
  }
  asio::error_code error;
  co_await waiter->timer.async_wait(asio::redirect_error(asio::use_awaitable, error));

  std::lock_guard lock(state->mutex);
  // A notify() that chose this waiter counts even if the deadline passed meanwhile.
  if (waiter->woken) co_return true;
  std::erase(state->waiters, waiter);
  if (!error) co_return false;
  throw asio::system_error(asio::error::operation_aborted);
}

}  // namespace

Notification::Notification(const asio::any_io_executor& executor)
    : state_(std::make_shared<NotificationState>(executor)) {}

void Notification::notify() {
  std::lock_guard lock(state_->mutex);
  if (state_->waiters.empty()) {
    state_->permit = true;
    return;
  }
  auto waiter = std::move(state_->waiters.front());
  state_->waiters.pop_front();
  waiter->woken = true;
  detail::wake(state_->strand, std::move(waiter));
}

asio::awaitable<void> Notification::wait() {
  co_await detail::run_on_strand(state_->strand,
                                 wait_on_strand(state_, asio::steady_timer::time_point::max()));
}

asio::awaitable<bool> Notification::wait_for(std::chrono::steady_clock::duration timeout) {
  co_return co_await detail::run_on_strand(
      state_->strand, wait_on_strand(state_, asio::steady_timer::clock_type::now() + timeout));
}

}  // namespace mtproto::async
