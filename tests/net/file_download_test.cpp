// The library's file download: where a file ends, and chunks Telegram should never send.
#include "mtproto/net/file_download.h"

#include <gtest/gtest.h>

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mtproto/crypto/sha.h"
#include "net/pool_fixture.h"
#include "support/hex.h"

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

mtproto::tl::Ptr<mtproto::tl::InputFileLocation> document(std::int64_t id) {
  auto location = mtproto::tl::make<mtproto::tl::inputDocumentFileLocation>();
  location->id = id;
  return location;
}

// The sizes of the chunks handed out, or the error's text after them.
asio::awaitable<std::string> chunk_sizes(mtproto::net::Client client, std::int64_t id,
                                         std::optional<std::int64_t> announced) {
  const auto executor = co_await asio::this_coro::executor;
  FileDownload download(client, executor, 2, document(id), announced);
  std::string sizes;
  try {
    while (auto chunk = co_await download.next_within(budget_left(), "Chunk timed out"))
      sizes += std::to_string(chunk->size()) + " ";
  } catch (const mtproto::Error& error) {
    sizes += error.joined();
  }
  co_return sizes;
}

// The SHA-256 of the whole file, read through the download.
asio::awaitable<std::string> file_digest(mtproto::net::Client client, std::int64_t id,
                                         std::int64_t announced) {
  const auto executor = co_await asio::this_coro::executor;
  FileDownload download(client, executor, 2, document(id), announced);
  mtproto::crypto::Sha256 digest;
  while (auto chunk = co_await download.next_within(budget_left(), "Chunk timed out"))
    digest.update(chunk->view());
  const auto sum = digest.finish();
  co_return test_support::to_hex(sum);
}

// Takes the first chunk, asks for the second, which is never answered, and drops the download
// once the data center has that request (`second_asked`).
asio::awaitable<std::size_t> first_chunk_only(mtproto::net::Client client, std::int64_t id,
                                              std::int64_t announced,
                                              std::function<bool()> second_asked) {
  const auto executor = co_await asio::this_coro::executor;
  FileDownload download(client, executor, 2, document(id), announced);
  auto first = co_await download.next_within(budget_left(), "Chunk timed out");
  // A call with no time to wait: it asks for the second chunk and gives up on it at once.
  try {
    co_await download.next_within(std::chrono::milliseconds(0), "Second chunk not waited for");
    ADD_FAILURE() << "the second chunk came";
  } catch (const mtproto::Error& error) {
    EXPECT_EQ(error.joined(), "Second chunk not waited for");
  }
  asio::steady_timer wait(executor);
  while (!second_asked() && std::chrono::steady_clock::now() < test_deadline()) {
    wait.expires_after(std::chrono::milliseconds(10));
    co_await wait.async_wait(asio::use_awaitable);
  }
  co_return first ? first->size() : 0;
}

// The first chunk, kept after its download is gone.
asio::awaitable<std::optional<mtproto::SharedBytes>> kept_first_chunk(mtproto::net::Client client,
                                                                      std::int64_t id,
                                                                      std::int64_t announced) {
  std::optional<mtproto::SharedBytes> chunk;
  {
    FileDownload download(client, co_await asio::this_coro::executor, 2, document(id), announced);
    chunk = co_await download.next_within(budget_left(), "Chunk timed out");
  }
  co_return chunk;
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

// With the size known, the next chunk is asked for before the current one is handed out; a
// chunk that overtakes the one before it still comes out in file order.
TEST(FileDownload, ChunksInFlightComeOutInFileOrder) {
  nlohmann::json described = account("basic");
  described["files"] = {{{"location", "document:4"}, {"dc", 2}, {"size", 4 * kFileChunkSize + 7}}};
  FakeDc dc(described);
  PoolUnderTest pool(dc, dc.seed_store(FakeDc::Keys::Home));
  // The second chunk's answer is held back until the third's has gone out.
  dc.command({{"inject",
               {{"method", "upload.getFile"},
                {"match", {{"offset", kFileChunkSize}}},
                {"delay_ms", 500}}}});
  EXPECT_EQ(pool.run(file_digest(pool.client(), 4, 4 * kFileChunkSize + 7)),
            dc.ready()["files"][0]["sha256"].get<std::string>());
  const auto requests = dc.calls("upload.getFile");
  ASSERT_EQ(requests.size(), 5u);
  std::vector<std::int64_t> offsets;
  for (const auto& request : requests) offsets.push_back(request["params"]["offset"]);
  EXPECT_EQ(offsets, (std::vector<std::int64_t>{0, kFileChunkSize, 2 * kFileChunkSize,
                                                3 * kFileChunkSize, 4 * kFileChunkSize}));
}

// Dropping a download abandons the request it still has in flight; the pool goes on serving.
TEST(FileDownload, DroppedDownloadLeavesThePoolWorking) {
  FakeDc dc(files_account());
  PoolUnderTest pool(dc, dc.seed_store(FakeDc::Keys::Home));
  dc.command({{"inject",
               {{"method", "upload.getFile"},
                {"match", {{"offset", kFileChunkSize}}},
                {"no_answer", true}}}});
  const auto second_asked = [&dc] { return dc.calls("upload.getFile").size() == 2; };
  EXPECT_EQ(pool.run(first_chunk_only(pool.client(), 3, 2 * kFileChunkSize, second_asked)),
            kFileChunkSize);
  ASSERT_TRUE(second_asked()) << "the second chunk was never asked for";
  EXPECT_EQ(pool.run(chunk_sizes(pool.client(), 1, kFileChunkSize)),
            std::to_string(kFileChunkSize) + " ");
}

// A chunk's bytes stay where they were received; the chunk keeps that packet alive after the
// download has ended and while later packets arrive.
TEST(FileDownload, ChunkKeepsItsBytesAfterItsDownload) {
  FakeDc dc(files_account());
  PoolUnderTest pool(dc, dc.seed_store(FakeDc::Keys::Home));
  const auto chunk = pool.run(kept_first_chunk(pool.client(), 1, kFileChunkSize));
  ASSERT_TRUE(chunk);
  EXPECT_EQ(pool.run(chunk_sizes(pool.client(), 3, 2 * kFileChunkSize)),
            std::to_string(kFileChunkSize) + " " + std::to_string(kFileChunkSize) + " ");
  // Document 1 is exactly one chunk long.
  EXPECT_EQ(test_support::to_hex(mtproto::crypto::sha256(chunk->view())),
            dc.ready()["files"][0]["sha256"].get<std::string>());
}

// A download whose every chunk is waited for within `timeout`, the waits that ran out counted,
// until the file ends or the test's budget runs out.
struct TimedDownload {
  int timeouts = 0;
  std::string sizes;
  std::string digest;
};

asio::awaitable<TimedDownload> download_within(mtproto::net::Client client, std::int64_t id,
                                               std::int64_t announced,
                                               std::chrono::milliseconds timeout) {
  FileDownload download(client, co_await asio::this_coro::executor, 2, document(id), announced);
  TimedDownload outcome;
  mtproto::crypto::Sha256 digest;
  while (std::chrono::steady_clock::now() < test_deadline()) {
    std::optional<mtproto::SharedBytes> chunk;
    try {
      chunk = co_await download.next_within(timeout, "Chunk timed out");
    } catch (const mtproto::Error& error) {
      EXPECT_EQ(error.joined(), "Chunk timed out");
      ++outcome.timeouts;
      continue;
    }
    if (!chunk) break;
    outcome.sizes += std::to_string(chunk->size()) + " ";
    digest.update(chunk->view());
  }
  outcome.digest = test_support::to_hex(digest.finish());
  co_return outcome;
}

// A chunk that comes after its wait has run out is not lost: the next wait hands it out, and
// the file comes out whole and in order.
TEST(FileDownload, ChunkLateForItsWaitComesWithTheNext) {
  FakeDc dc(files_account());
  PoolUnderTest pool(dc, dc.seed_store(FakeDc::Keys::Home));
  dc.command({{"inject",
               {{"method", "upload.getFile"},
                {"match", {{"offset", kFileChunkSize}}},
                {"delay_ms", 600}}}});
  const TimedDownload outcome = pool.run(
      download_within(pool.client(), 3, 2 * kFileChunkSize, std::chrono::milliseconds(150)));
  EXPECT_GE(outcome.timeouts, 1);
  EXPECT_EQ(outcome.sizes,
            std::to_string(kFileChunkSize) + " " + std::to_string(kFileChunkSize) + " ");
  EXPECT_EQ(outcome.digest, dc.ready()["files"][2]["sha256"].get<std::string>());
  // Nothing was asked twice.
  EXPECT_EQ(dc.calls("upload.getFile").size(), 2u);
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
