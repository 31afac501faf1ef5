#include "tui/run/tasks.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>
#include <exception>
#include <utility>

#include "mtproto/error.h"

namespace tui {
namespace {

// Runs one operation and turns its outcome into a result. Empty when the task
// was aborted meanwhile: an aborted task answers nothing. A broken invariant
// is no outcome: it stops the program, which first gives the terminal back.
template <typename T>
asio::awaitable<std::optional<app::Result<T>>> outcome(asio::awaitable<T> operation) {
  std::optional<app::Result<T>> result;
  try {
    result.emplace(co_await std::move(operation));
  } catch (const std::exception& error) {
    if (!mtproto::is_operation_failure(error)) std::terminate();
    result.emplace(app::Failure{error.what()});
  } catch (...) {
    std::terminate();
  }
  const asio::cancellation_state state = co_await asio::this_coro::cancellation_state;
  if (state.cancelled() != asio::cancellation_type::none) result.reset();
  co_return result;
}

}  // namespace

asio::awaitable<void> status_task(std::shared_ptr<Backend> backend, ResponseChannel sender,
                                  std::uint64_t id) {
  auto result = co_await outcome(backend->status());
  if (result) sender.send(app::response::Status{id, std::move(*result)});
}

asio::awaitable<void> load_chats_task(std::shared_ptr<Backend> backend, ResponseChannel sender,
                                      models::ListChatsRequest request, std::uint64_t id,
                                      std::uint64_t generation) {
  auto result = co_await outcome(backend->list_chats(std::move(request)));
  if (result) sender.send(app::response::Chats{id, generation, std::move(*result)});
}

asio::awaitable<void> load_messages_task(std::shared_ptr<Backend> backend, ResponseChannel sender,
                                         models::ReadChatRequest request, std::string chat_key,
                                         std::uint64_t id, bool older) {
  auto result = co_await outcome(backend->read_chat(std::move(request)));
  if (result) {
    sender.send(app::response::Messages{std::move(chat_key), id, older, std::move(*result)});
  }
}

void Tasks::run(std::vector<app::Effect> effects, const std::shared_ptr<Backend>& backend,
                const ResponseChannel& sender) {
  for (app::Effect& effect : effects) {
    if (auto* status = std::get_if<app::effect::Status>(&effect)) {
      asio::co_spawn(workers_, status_task(backend, sender, status->id), asio::detached);
    } else if (auto* chats = std::get_if<app::effect::LoadChats>(&effect)) {
      models::ListChatsRequest request{std::move(chats->query), chats->limit,
                                       std::move(chats->cursor)};
      auto task =
          load_chats_task(backend, sender, std::move(request), chats->id, chats->generation);
      if (!chats->search) {
        asio::co_spawn(workers_, std::move(task), asio::detached);
        continue;
      }
      cancel(sender);
      search_id_ = chats->id;
      search_task_ = auth::BackgroundTask::spawn(workers_, std::move(task));
    } else if (auto* messages = std::get_if<app::effect::LoadMessages>(&effect)) {
      asio::co_spawn(
          workers_,
          load_messages_task(backend, sender, std::move(messages->request),
                             std::move(messages->chat_key), messages->id, messages->older),
          asio::detached);
    } else {
      cancel(sender);
    }
  }
}

void Tasks::cancel(const ResponseChannel& sender) {
  if (!search_task_) return;
  search_task_->abort();
  // A copy: send() is not const, but copies share the one channel.
  ResponseChannel(sender).send(app::response::Cancelled{search_id_});
  search_task_.reset();
}

}  // namespace tui
