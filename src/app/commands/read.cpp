#include <utility>

#include "app/commands.h"
#include "models/requests.h"
#include "service/service.h"

namespace app {

// The service belongs to this one read: it and its client are gone before the page is printed.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<CommandResult> run_read(config::Config config, const cli::Read& args,
                                        const Runtime& runtime) {
  models::ReadChatRequest request;
  request.chat = args.chat;
  request.count = args.count;
  request.unread = args.unread;
  request.days = args.days;
  request.since = args.since;
  request.until = args.until;
  request.limit = args.limit;
  request.cursor = args.cursor;
  models::MessagePage page;
  {
    service::Service service(std::move(config), runtime.workers);
    page = co_await service.read_chat(std::move(request));
  }
  co_return page;
}

}  // namespace app
