#include "mtproto/net/file_download.h"

#include <utility>

namespace mtproto::net {

FileDownload::FileDownload(Client client, std::int32_t dc, tl::Ptr<tl::InputFileLocation> location,
                           std::optional<std::int64_t> announced_size)
    : client_(std::move(client)),
      dc_(dc),
      location_(std::move(location)),
      announced_size_(announced_size),
      ended_(announced_size && *announced_size <= 0) {}

asio::awaitable<std::optional<Bytes>> FileDownload::next() {
  if (ended_) co_return std::nullopt;
  Bytes chunk = co_await client_.download_chunk(dc_, location_, offset_, kFileChunkSize);
  offset_ += static_cast<std::int64_t>(chunk.size());
  ended_ = chunk.size() < static_cast<std::size_t>(kFileChunkSize) ||
           (announced_size_ && offset_ >= *announced_size_);
  if (chunk.empty()) co_return std::nullopt;
  co_return chunk;
}

}  // namespace mtproto::net
