#include <utility>

#include "app/commands.h"
#include "app/ending_signals.h"
#include "models/requests.h"
#include "service/service.h"

namespace app {

// The service belongs to this one download: it and its client are gone before the result is
// printed. A signal that ends the process lets the download remove its partial file first.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<CommandResult> run_media(config::Config config, const cli::Media& args,
                                         const Runtime& runtime) {
  models::DownloadMediaRequest request;
  request.asset_id = args.asset_id;
  request.max_bytes = args.max_bytes;
  models::DownloadedMedia result;
  {
    service::Service service(std::move(config), runtime.workers);
    auto download = service.download_media(std::move(request));
    result = co_await unwound_by_ending_signals(std::move(download));
  }
  co_return result.serialize();
}

}  // namespace app
