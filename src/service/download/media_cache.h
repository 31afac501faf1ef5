#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The private media cache of a data directory: one file per asset token, never pruned.
namespace service {

// Where one asset lives in the cache.
struct CachePaths {
  std::filesystem::path directory;  // `media` in the data directory
  std::filesystem::path file;       // the asset's file
  std::filesystem::path partial;    // the file's name plus `.part`, while a download runs
};

// The cache paths of the asset named by `asset_id`: the lower-case hexadecimal SHA-256 of the
// token text, a full stop and the extension of `mime_type`. The extension comes from a fixed
// table, so no text from Telegram (a file name, a MIME type) ever becomes part of a path.
CachePaths cache_paths(const std::filesystem::path& data_dir, std::string_view asset_id,
                       std::optional<std::string_view> mime_type);

// A path as messages and results show it: its bytes read as UTF-8, invalid sequences replaced
// by U+FFFD.
std::string shown(const std::filesystem::path& path);

// The size of the cached file at `file` when it can be returned as it is; nothing when there
// is none and it must be downloaded. Looks without following a symbolic link. Throws
// mtproto::Error for a file larger than `max_bytes` and for anything there that is not a
// regular file. Blocks on the file system.
std::optional<std::uint64_t> usable_cached_size(const std::filesystem::path& file,
                                                std::uint64_t max_bytes);

}  // namespace service
