#pragma once

// The background work of the terminal UI: one task per effect of the App, on
// the runtime's workers, each answering with exactly one response unless it
// is aborted. Only chat searches are tracked, so that a newer search can abort
// the older one; every other task runs detached.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth/background_task.h"
#include "tui/app/types.h"
#include "tui/run/backend.h"
#include "tui/run/channels.h"

namespace tui {

asio::awaitable<void> status_task(std::shared_ptr<Backend> backend, ResponseChannel sender,
                                  std::uint64_t id);
asio::awaitable<void> load_chats_task(std::shared_ptr<Backend> backend, ResponseChannel sender,
                                      models::ListChatsRequest request, std::uint64_t id,
                                      std::uint64_t generation);
asio::awaitable<void> load_messages_task(std::shared_ptr<Backend> backend, ResponseChannel sender,
                                         models::ReadChatRequest request, std::string chat_key,
                                         std::uint64_t id, bool older);

class Tasks {
 public:
  explicit Tasks(asio::any_io_executor workers) : workers_(std::move(workers)) {}

  // Starts one task per effect, in order.
  void run(std::vector<app::Effect> effects, const std::shared_ptr<Backend>& backend,
           const ResponseChannel& sender);

  // Aborts the tracked search task and answers `Cancelled` for it; does
  // nothing when none is tracked.
  void cancel(const ResponseChannel& sender);

  // Whether `id` is the request of the tracked search task.
  bool tracks(std::uint64_t id) const { return search_task_ && search_id_ == id; }

  // Stops tracking the search task once it has answered, without aborting it.
  void forget_search() { search_task_.reset(); }

 private:
  asio::any_io_executor workers_;
  std::uint64_t search_id_ = 0;
  std::optional<auth::BackgroundTask> search_task_;
};

}  // namespace tui
