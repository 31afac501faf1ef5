#include "auth/background_task.h"

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <exception>

#include "tasks/spawn.h"

namespace auth {

namespace detail {

// The signal is not thread-safe: it is emitted only on the strand the body runs on.
struct BackgroundTaskState {
  explicit BackgroundTaskState(const asio::any_io_executor& executor)
      : strand(asio::make_strand(executor)) {}

  asio::strand<asio::any_io_executor> strand;
  asio::cancellation_signal signal;
};

}  // namespace detail

BackgroundTask BackgroundTask::spawn(const asio::any_io_executor& executor,
                                     asio::awaitable<void> body) {
  auto state = std::make_shared<detail::BackgroundTaskState>(executor);
  // The completion handler keeps the signal alive for as long as its slot is in use.
  asio::co_spawn(
      state->strand, std::move(body),
      asio::bind_cancellation_slot(state->signal.slot(), [state](const std::exception_ptr& thrown) {
        tasks::report_end(thrown);
      }));
  return BackgroundTask(std::move(state));
}

void BackgroundTask::abort() const {
  if (!state_) return;
  asio::post(state_->strand,
             [state = state_] { state->signal.emit(asio::cancellation_type::terminal); });
}

}  // namespace auth
