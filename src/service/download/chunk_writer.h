#pragma once

#include <asio/awaitable.hpp>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>

#include "mtproto/async/one_shot.h"
#include "mtproto/bytes.h"
#include "os/unique_fd.h"

namespace service {

// Writes a download's chunks to its partial file in order, one write at a time on the blocking
// pool, while the download goes on to receive the next chunk. A write that ends before anyone
// waits for it only leaves its outcome behind, so the download is woken once per chunk (by the
// chunk) instead of once more by every finished write.
class ChunkWriter {
 public:
  // `file` is open on `path`, which failures name.
  ChunkWriter(os::UniqueFd file, std::filesystem::path path);
  // A write still running when the download fails keeps the file open until it ends.
  ~ChunkWriter() = default;
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;

  // Starts writing `chunk` after what was written before. Call it only once wait() has seen the
  // previous write end.
  void start(mtproto::SharedBytes chunk);
  // Waits for the running write, if there is one, and throws its failure (mtproto::Error).
  asio::awaitable<void> wait();
  // The file, once wait() has seen the last write end.
  os::UniqueFd take_file();

 private:
  // Shared with the running write, which may outlive a failed download.
  std::shared_ptr<os::UniqueFd> file_;
  std::filesystem::path path_;
  // The running write's outcome: its failure, or null.
  std::optional<mtproto::async::OneShot<std::exception_ptr>> written_;
};

}  // namespace service
