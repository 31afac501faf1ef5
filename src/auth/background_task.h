#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <memory>

namespace auth {

namespace detail {
struct BackgroundTaskState;
}

// A detached coroutine that its owner can abort but never awaits. Aborting cancels the operation
// the coroutine is suspended in (a queue receive, a timer), so the body ends at its next suspension
// point even when it is parked forever. A failure inside the body ends the body only; a broken
// invariant also prints its stop message (tasks::report_end).
class BackgroundTask {
 public:
  BackgroundTask() = default;

  // Starts `body` on a strand of `executor`.
  static BackgroundTask spawn(const asio::any_io_executor& executor, asio::awaitable<void> body);

  // Thread-safe; does nothing once the body has ended or for a default-made task.
  void abort() const;

 private:
  explicit BackgroundTask(std::shared_ptr<detail::BackgroundTaskState> state)
      : state_(std::move(state)) {}

  std::shared_ptr<detail::BackgroundTaskState> state_;
};

}  // namespace auth
