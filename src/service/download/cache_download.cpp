#include "service/download/cache_download.h"

#include <fmt/format.h>

#include <chrono>
#include <exception>
#include <utility>

#include "mtproto/error.h"
#include "os/blocking.h"
#include "os/files.h"
#include "service/download/chunk_writer.h"
#include "service/download/partial_file.h"

namespace service {

namespace {

// Moves the complete partial file to its cache name, then makes the new entry durable: a
// caller told of success must find the file after a crash. When that last step fails the entry
// is taken back, so no failure leaves a cache file.
void commit(const CachePaths& paths) {
  os::rename_file(paths.partial, paths.file);
  try {
    os::sync_directory(paths.directory);
  } catch (const mtproto::Error&) {
    os::remove_file_if_present(paths.file);
    throw;
  }
}

}  // namespace

asio::awaitable<std::uint64_t> download_into_cache(
    mtproto::net::FileDownload download, CachePaths paths, std::uint64_t max_bytes,
    std::optional<std::uint64_t> announced_size,
    std::chrono::steady_clock::duration chunk_timeout) {
  // Work for the blocking pool is named first: GCC 12 destroys a temporary that owns memory
  // twice when it sits in a co_await expression.
  auto remove_stale = [path = paths.partial] { os::remove_file_if_present(path); };
  co_await os::run_blocking(std::move(remove_stale));
  auto create = [path = paths.partial] { return PartialFile::create(path); };
  PartialFile partial = co_await os::run_blocking(std::move(create));

  ChunkWriter writer(partial.take_file());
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
  auto sync = [file = writer.take_file()] { os::sync_file(file.get()); };
  co_await os::run_blocking(std::move(sync));
  auto move_into_place = [paths] { commit(paths); };
  co_await os::run_blocking(std::move(move_into_place));
  partial.release();
  co_return total;
}

}  // namespace service
