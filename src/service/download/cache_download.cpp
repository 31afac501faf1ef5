#include "service/download/cache_download.h"

#include <fmt/format.h>

#include <chrono>
#include <exception>
#include <utility>

#include "mtproto/error.h"
#include "os/blocking.h"
#include "os/files.h"
#include "service/download/cache_commit.h"
#include "service/download/chunk_writer.h"
#include "service/download/partial_file.h"

namespace service {

namespace {

void remove_stale_partial(const std::filesystem::path& path) {
  try {
    os::remove_file_if_present(path);
  } catch (const mtproto::Error& error) {
    throw error.with_context(fmt::format("Cannot remove stale partial file {}", shown(path)));
  }
}

}  // namespace

asio::awaitable<std::uint64_t> download_into_cache(
    mtproto::net::FileDownload download, CachePaths paths, std::uint64_t max_bytes,
    std::optional<std::uint64_t> announced_size,
    std::chrono::steady_clock::duration chunk_timeout) {
  // Work for the blocking pool is named first: GCC 12 destroys a temporary that owns memory
  // twice when it sits in a co_await expression.
  auto remove_stale = [path = paths.partial] { remove_stale_partial(path); };
  co_await os::run_blocking(std::move(remove_stale));
  auto create = [path = paths.partial] { return PartialFile::create(path); };
  PartialFile partial = co_await os::run_blocking(std::move(create));

  ChunkWriter writer(partial.take_file(), paths.partial);
  std::uint64_t total = 0;
  for (;;) {
    // Each chunk is written while the next is received. The write's outcome is taken before the
    // next chunk's, so failures surface in the order they happened.
    std::optional<mtproto::SharedBytes> chunk;
    std::exception_ptr receive_failure;
    try {
      chunk = co_await download.next_within(chunk_timeout, "Telegram media download timed out");
    } catch (...) {
      receive_failure = std::current_exception();
    }
    co_await writer.wait();
    if (receive_failure) std::rethrow_exception(receive_failure);
    if (!chunk) break;
    if (chunk->size() > max_bytes - total) {
      throw mtproto::Error(
          fmt::format("Media exceeds max_bytes={}; partial download removed", max_bytes));
    }
    total += chunk->size();
    writer.start(std::move(*chunk));
  }
  if (announced_size && total != *announced_size) {
    throw mtproto::Error(
        fmt::format("Incomplete download: expected {} bytes, received {}", *announced_size, total));
  }
  auto commit = [file = writer.take_file(), paths]() mutable {
    commit_to_cache(std::move(file), paths);
  };
  co_await os::run_blocking(std::move(commit));
  partial.release();
  co_return total;
}

}  // namespace service
