#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <memory>

namespace mtproto::async {

namespace detail {
struct MutexState;
}

// A mutex for coroutines: waiting for it suspends instead of blocking a thread,
// and its guard may be held across co_await (one Telegram operation at a time).
// Waiters get the lock in the order they asked for it.
class Mutex {
 public:
  // Owns the lock until destroyed (on any thread) or moved from.
  class Guard {
   public:
    Guard() = default;
    Guard(Guard&&) noexcept = default;
    // Both release the lock: they hand it to the longest waiter, or free it. Should waking that
    // waiter fail (no memory to post it), the process ends, as it would otherwise stay parked.
    // NOLINTBEGIN(bugprone-exception-escape)
    Guard& operator=(Guard&& other) noexcept;
    ~Guard();
    // NOLINTEND(bugprone-exception-escape)

    bool owns_lock() const { return state_ != nullptr; }

   private:
    friend class Mutex;
    explicit Guard(std::shared_ptr<detail::MutexState> state) : state_(std::move(state)) {}
    void release();

    std::shared_ptr<detail::MutexState> state_;
  };

  explicit Mutex(const asio::any_io_executor& executor);
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // Waits until the lock is free and takes it. A lock() cancelled while waiting
  // takes nothing and leaves the queue intact for the others.
  asio::awaitable<Guard> lock();

 private:
  static asio::awaitable<Guard> lock_on_strand(std::shared_ptr<detail::MutexState> state);

  std::shared_ptr<detail::MutexState> state_;
};

}  // namespace mtproto::async
