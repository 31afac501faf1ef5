#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <optional>

#include "mtproto/bytes.h"
#include "mtproto/net/client.h"
#include "mtproto/tl/api/InputFileLocation.h"

namespace mtproto::net {

// Telegram's download chunk: 512 KiB, a divisor of 1 MiB as upload.getFile requires.
inline constexpr std::int32_t kFileChunkSize = 512 * 1024;

// One file read in order from its start, a chunk at a time, on the file's data center. Each
// chunk is handed out as it arrives, so memory stays flat whatever the file's size. The file
// ends with a chunk shorter than asked (an empty one included) or with the chunk that reaches
// the size announced for it; nothing is asked past that size.
class FileDownload {
 public:
  FileDownload(Client client, std::int32_t dc, tl::Ptr<tl::InputFileLocation> location,
               std::optional<std::int64_t> announced_size);

  // The next chunk, or nothing once the file has ended. Throws mtproto::Error: the request's
  // failure, a CDN redirect, a chunk longer than asked. Call it again only after the previous
  // call has finished; the download must outlive each call.
  asio::awaitable<std::optional<Bytes>> next();

 private:
  Client client_;
  std::int32_t dc_;
  tl::Ptr<tl::InputFileLocation> location_;
  std::optional<std::int64_t> announced_size_;
  std::int64_t offset_ = 0;
  bool ended_ = false;
};

}  // namespace mtproto::net
