#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "mtproto/bytes.h"
#include "mtproto/net/client.h"
#include "mtproto/tl/api/InputFileLocation.h"

namespace mtproto::net {

// Telegram's download chunk: 512 KiB, a divisor of 1 MiB as upload.getFile requires.
inline constexpr std::int32_t kFileChunkSize = 512 * 1024;

// Chunk requests a download keeps in flight once its first chunk has arrived, when the file's
// size is known: the next chunk is on its way while one is being written, so a link's round
// trip is not paid for every chunk. Memory holds at most this many chunks in addition to the
// one handed out.
inline constexpr int kChunkRequestsInFlight = 2;

// One file read in order from its start, a chunk at a time, on the file's data center. Each
// chunk is handed out as it arrives, so memory stays flat whatever the file's size. The file
// ends with a chunk shorter than asked (an empty one included) or with the chunk that reaches
// the size announced for it; nothing is asked past that size, and without an announced size
// only one chunk is asked for at a time.
class FileDownload {
 public:
  // Requests run on `executor`; the calls to next_within() wait on their caller's own executor,
  // whose context must outlive `executor`'s: a request the download abandons holds a share of the
  // waiting side until it ends.
  FileDownload(Client client, const asio::any_io_executor& executor, std::int32_t dc,
               tl::Ptr<tl::InputFileLocation> location, std::optional<std::int64_t> announced_size);
  // Abandons the requests still in flight. Posting their cancellation or closing the channel
  // throws only when memory or a mutex fails; the process ends then.
  ~FileDownload();  // NOLINT(bugprone-exception-escape)
  FileDownload(FileDownload&&) noexcept;
  FileDownload& operator=(FileDownload&&) = delete;
  FileDownload(const FileDownload&) = delete;

  // The next chunk in file order, or nothing once the file has ended. Its bytes stay inside the
  // packet they were received in, which the chunk keeps alive, so handing it on copies nothing.
  // Throws mtproto::Error: the request's failure, a CDN redirect, a chunk longer than asked, and
  // Error(timeout_message) when the chunk has not arrived within `timeout`. The wait has an exact
  // deadline instead of racing a timer, which would cost a strand, a timer and two spawned
  // coroutines per chunk; a chunk that arrives as the time runs out is kept for the next call,
  // not lost. Call it again only after the previous call has finished; the download must outlive
  // each call.
  asio::awaitable<std::optional<SharedBytes>> next_within(
      std::chrono::steady_clock::duration timeout, std::string timeout_message);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace mtproto::net
