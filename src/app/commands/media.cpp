#include <utility>

#include "app/commands.h"
#include "models/requests.h"
#include "service/service.h"

namespace app {

// The service belongs to this one download: it and its client are gone before the result is
// printed.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<CommandResult> run_media(config::Config config, const cli::Media& args,
                                         const Runtime& runtime) {
  models::DownloadMediaRequest request;
  request.asset_id = args.asset_id;
  request.max_bytes = args.max_bytes;
  models::DownloadedMedia result;
  {
    service::Service service(std::move(config), runtime.workers);
    result = co_await service.download_media(std::move(request));
  }
  co_return result.serialize();
}

}  // namespace app
