#include <fmt/format.h>

#include <utility>

#include "config/private_files.h"
#include "mtproto/error.h"
#include "mtproto/net/file_download.h"
#include "os/blocking.h"
#include "service/download/asset_lookup.h"
#include "service/download/cache_download.h"
#include "service/download/media_cache.h"
#include "service/download/remote_file.h"
#include "service/media/asset_ref.h"
#include "service/resolve/find_chat_access.h"
#include "service/service.h"

namespace service {

namespace {

constexpr std::uint64_t kDefaultMaxBytes = 104857600;   // 100 MiB
constexpr std::uint64_t kMaxBytesCeiling = 2147483648;  // 2 GiB

models::DownloadedMedia downloaded(std::string asset_id, const CachePaths& paths,
                                   std::optional<std::string> mime_type, std::uint64_t size,
                                   bool cached) {
  models::DownloadedMedia result;
  result.asset_id = std::move(asset_id);
  result.path = shown(paths.file);
  result.mime_type = std::move(mime_type);
  result.size_bytes = size;
  result.cached = cached;
  return result;
}

}  // namespace

asio::awaitable<models::DownloadedMedia> Service::download_media(
    models::DownloadMediaRequest request) {
  const media::AssetRef ref = media::AssetRef::decode(request.asset_id);
  const std::uint64_t max_bytes = request.max_bytes.value_or(kDefaultMaxBytes);
  if (max_bytes < 1 || max_bytes > kMaxBytesCeiling) {
    throw mtproto::Error("max_bytes must be between 1 and 2147483648 (2 GiB)");
  }

  const Locked locked = co_await lock();
  const auth::Telegram* telegram = co_await client(*locked.state);
  const ChatAccess access = co_await find_chat_access(telegram->client(), ref.chat);
  CurrentAsset current = co_await look_up_asset(telegram->client(), access, ref, request.asset_id,
                                                kMediaLookupTimeout);
  const models::MediaAsset& asset = current.asset;
  if (asset.size_bytes && *asset.size_bytes > max_bytes) {
    throw mtproto::Error(
        fmt::format("Media is {} bytes, larger than max_bytes={}", *asset.size_bytes, max_bytes));
  }

  const CachePaths paths = cache_paths(config_.data_dir, request.asset_id, asset.mime_type);
  // Work for the blocking pool is named first: GCC 12 destroys a temporary that owns memory
  // twice when it sits in a co_await expression.
  auto make_directory = [directory = paths.directory] { config::ensure_private_dir(directory); };
  co_await os::run_blocking(std::move(make_directory));
  auto look_in_cache = [file = paths.file, max_bytes] {
    return usable_cached_size(file, max_bytes);
  };
  const std::optional<std::uint64_t> cached_size =
      co_await os::run_blocking(std::move(look_in_cache));
  if (cached_size) {
    co_return downloaded(std::move(request.asset_id), paths, asset.mime_type, *cached_size, true);
  }

  RemoteFile remote = remote_file(*current.media);
  std::optional<std::int64_t> announced;
  if (asset.size_bytes) announced = static_cast<std::int64_t>(*asset.size_bytes);
  mtproto::net::FileDownload download(telegram->client(), workers_, remote.dc,
                                      std::move(remote.location), announced);
  const std::uint64_t written = co_await download_into_cache(std::move(download), paths, max_bytes,
                                                             asset.size_bytes, kMediaChunkTimeout);
  co_return downloaded(std::move(request.asset_id), paths, asset.mime_type, written, false);
}

}  // namespace service
