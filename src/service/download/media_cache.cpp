#include "service/download/media_cache.h"

#include <fmt/format.h>

#include <string>

#include "mtproto/crypto/sha.h"
#include "mtproto/error.h"
#include "mtproto/utf8.h"
#include "os/files.h"
#include "service/media/mime.h"

namespace service {

namespace {

std::string hex(const mtproto::crypto::Sha256Digest& digest) {
  std::string text;
  text.reserve(2 * digest.size());
  for (const std::uint8_t byte : digest) text += fmt::format("{:02x}", byte);
  return text;
}

}  // namespace

CachePaths cache_paths(const std::filesystem::path& data_dir, std::string_view asset_id,
                       std::optional<std::string_view> mime_type) {
  const mtproto::ByteView token(reinterpret_cast<const std::uint8_t*>(asset_id.data()),
                                asset_id.size());
  const std::string name =
      fmt::format("{}.{}", hex(mtproto::crypto::sha256(token)), media::extension(mime_type));
  CachePaths paths;
  paths.directory = data_dir / "media";
  paths.file = paths.directory / name;
  paths.partial = paths.directory / (name + ".part");
  return paths;
}

std::string shown(const std::filesystem::path& path) {
  return mtproto::utf8::repair(path.native());
}

std::optional<std::uint64_t> usable_cached_size(const std::filesystem::path& file,
                                                std::uint64_t max_bytes) {
  const std::optional<os::FileStatus> status = os::status_without_following(file);
  if (!status) return std::nullopt;
  if (!status->regular) throw mtproto::Error("Cached asset is not a regular file");
  if (status->size > max_bytes) {
    throw mtproto::Error(fmt::format("Cached asset exceeds max_bytes={}", max_bytes));
  }
  return status->size;
}

}  // namespace service
