#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <optional>

#include "mtproto/net/file_download.h"
#include "service/download/media_cache.h"

namespace service {

inline constexpr std::chrono::seconds kMediaChunkTimeout{45};

// Downloads a file into its cache entry through the partial file: a partial file left by an
// earlier run is removed, a new one created private (0600), each chunk written as it arrives
// (each may take `chunk_timeout`) while the total stays within `max_bytes`, the total checked
// against `announced_size`, the file synced, moved to its cache name and the cache directory
// synced. Every failure removes the partial file, and a cache file appears only complete. Returns
// the number of bytes written. Throws mtproto::Error. File work runs on the blocking pool.
asio::awaitable<std::uint64_t> download_into_cache(
    mtproto::net::FileDownload download, CachePaths paths, std::uint64_t max_bytes,
    std::optional<std::uint64_t> announced_size, std::chrono::steady_clock::duration chunk_timeout);

}  // namespace service
