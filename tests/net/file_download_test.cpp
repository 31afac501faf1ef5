// The library's file download: where a file ends, and chunks Telegram should never send.
#include "mtproto/net/file_download.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/pool_fixture.h"

namespace net_test {
namespace {

using mtproto::net::FileDownload;
using mtproto::net::kFileChunkSize;

// Files on the home DC: exactly one chunk, one chunk and a byte, and two whole chunks.
nlohmann::json files_account() {
  nlohmann::json described = account("basic");
  described["files"] = {{{"location", "document:1"}, {"dc", 2}, {"size", kFileChunkSize}},
                      {{"location", "document:2"}, {"dc", 2}, {"size", kFileChunkSize + 1}},
                      {{"location", "document:3"}, {"dc", 2}, {"size", 2 * kFileChunkSize}}};
  return described;
}

// The sizes of the chunks handed out, or the error's text after them.
asio::awaitable<std::string> chunk_sizes(mtproto::net::Client client, std::int64_t id,
                                         std::optional<std::int64_t> announced) {
  auto location = mtproto::tl::make<mtproto::tl::inputDocumentFileLocation>();
  location->id = id;
  FileDownload download(client, 2, location, announced);
  std::string sizes;
  try {
    while (auto chunk = co_await download.next()) sizes += std::to_string(chunk->size()) + " ";
  } catch (const mtproto::Error& error) {
    sizes += error.joined();
  }
  co_return sizes;
}

TEST(FileDownload, EndsAtAShortChunkOrAtTheAnnouncedSize) {
  FakeDc dc(files_account());
  PoolUnderTest pool(dc, dc.seed_store(FakeDc::Keys::Home));
  const std::string chunk = std::to_string(kFileChunkSize) + " ";
  const struct {
    std::int64_t id;
    std::optional<std::int64_t> announced;
    std::string sizes;
    std::size_t requests;
  } cases[] = {
      // The announced size is reached: no request for what follows.
      {1, kFileChunkSize, chunk, 1},
      {2, kFileChunkSize + 1, chunk + "1 ", 2},
      {3, 2 * kFileChunkSize, chunk + chunk, 2},
      // Without one, a whole last chunk is followed by an empty answer.
      {3, std::nullopt, chunk + chunk, 3},
      {2, std::nullopt, chunk + "1 ", 2},
      // Nothing is asked for a file announced empty.
      {1, 0, "", 0},
  };
  std::size_t requests = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(pool.run(chunk_sizes(pool.client(), c.id, c.announced)), c.sizes) << c.id;
    const std::size_t now = dc.calls("upload.getFile").size();
    EXPECT_EQ(now - requests, c.requests) << c.id;
    requests = now;
  }
}

TEST(FileDownload, ChunkLongerThanAskedIsAnError) {
  FakeDc dc(files_account());
  PoolUnderTest pool(dc, dc.seed_store(FakeDc::Keys::Home));
  dc.command({{"inject", {{"method", "upload.getFile"}, {"extend_chunk", 1}}}});
  EXPECT_EQ(pool.run(chunk_sizes(pool.client(), 3, std::nullopt)),
            "Telegram sent a file chunk longer than requested");
}

}  // namespace
}  // namespace net_test
