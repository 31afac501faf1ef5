#include <utility>

#include "app/commands.h"
#include "models/requests.h"
#include "service/service.h"

namespace app {

// The service belongs to this one listing: it and its client are gone before the page is
// printed.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<CommandResult> run_chats(config::Config config, const cli::Chats& args,
                                         const Runtime& runtime) {
  models::ListChatsRequest request;
  request.query = args.query;
  request.limit = args.limit;
  request.cursor = args.cursor;
  models::ChatPage page;
  {
    service::Service service(std::move(config), runtime.workers);
    page = co_await service.list_chats(std::move(request));
  }
  co_return page.serialize();
}

}  // namespace app
