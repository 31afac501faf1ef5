#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <chrono>
#include <memory>

namespace mtproto::async {

namespace detail {
struct NotificationState;
}

// A wake-up call that is never lost: notify() wakes one waiter, or, when
// nobody waits, stores a single permit that the next wait consumes at once.
// Copies share one notification.
class Notification {
 public:
  explicit Notification(const asio::any_io_executor& executor);

  // Thread-safe and never waits. Notifying twice with nobody waiting still
  // stores only one permit.
  void notify();

  // Takes the stored permit, or waits for the next notify().
  asio::awaitable<void> wait();

  // As wait(), but gives up after `timeout`: true when notified, false when
  // the time ran out. A notify() that races with the deadline is never lost:
  // either this wait takes it or the permit stays stored. Prefer this to racing
  // wait() against a timer with `||`, which can drop a permit taken at the
  // same moment as the timer fires.
  asio::awaitable<bool> wait_for(std::chrono::steady_clock::duration timeout);

 private:
  std::shared_ptr<detail::NotificationState> state_;
};

}  // namespace mtproto::async
