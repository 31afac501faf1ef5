// The Telegram side of a media download against the fake data center: the message lookup and
// the chunk requests that take too long (short timeouts here; the download waits 45 s each).
#include <gtest/gtest.h>

#include <asio/this_coro.hpp>
#include <asio/thread_pool.hpp>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "mtproto/net/file_download.h"
#include "service/download/asset_lookup.h"
#include "service/download/cache_download.h"
#include "service/download/media_cache.h"
#include "service/download/remote_file.h"
#include "service/service.h"
#include "service_on_fake_dc.h"
#include "support/fake_dc.h"

namespace service {
namespace {

using namespace std::chrono_literals;
using service_test::attempt;
using service_test::error_of;

constexpr std::int64_t kFileSize = 3 * mtproto::net::kFileChunkSize;

// Bob's chat holds message 3 with a document of three whole chunks.
nlohmann::json media_account() {
  return nlohmann::json::parse(R"({
    "self": {"id": 1000, "access_hash": "-7001", "first_name": "Ada"},
    "users": [{"id": 2000, "access_hash": "8000", "first_name": "Bob"}],
    "dialogs": [{"peer": "user:2000"}],
    "messages": {"user:2000": [{"id": 3, "date": 1700000003, "media": {"document": {
      "id": "6000", "access_hash": "61", "mime_type": "application/pdf", "size": 1572864}}}]}
  })");
}

class MediaOnFakeDc : public ::testing::Test {
 protected:
  MediaOnFakeDc() : dc_(media_account()) { dc_.seed_store(test_support::FakeDc::Keys::Home); }

  const ChatAccess bob_{2000, 8000};
  const media::AssetRef ref_{1, "user:2000", 3, 6000};

  // The asset looked up and then downloaded into the cache of `data_dir`; the lookup and each
  // chunk may take `lookup_timeout` and `chunk_timeout`. Gives the bytes written.
  service_test::Outcome<std::uint64_t> download(std::chrono::milliseconds lookup_timeout,
                                                std::chrono::milliseconds chunk_timeout) {
    return attempt<std::uint64_t>(
        pool_, service_, [=, this](mtproto::net::Client client) -> asio::awaitable<std::uint64_t> {
          const std::string token = ref_.encode();
          CurrentAsset current = co_await look_up_asset(client, bob_, ref_, token, lookup_timeout);
          RemoteFile remote = remote_file(*current.media);
          mtproto::net::FileDownload file(client, co_await asio::this_coro::executor, remote.dc,
                                          std::move(remote.location), kFileSize);
          const CachePaths paths = cache_paths(data_dir_, token, current.asset.mime_type);
          std::filesystem::create_directories(paths.directory);
          co_return co_await download_into_cache(std::move(file), paths, kFileSize, kFileSize,
                                                 chunk_timeout);
        });
  }

  std::vector<std::string> cache_entries() const {
    std::vector<std::string> names;
    if (!std::filesystem::exists(data_dir_ / "media")) return names;
    for (const auto& entry : std::filesystem::directory_iterator(data_dir_ / "media")) {
      names.push_back(entry.path().filename());
    }
    return names;
  }

  void inject(nlohmann::json rule) { dc_.command({{"inject", std::move(rule)}}); }

  test_support::FakeDc dc_;
  std::filesystem::path data_dir_ = dc_.directory() / "data";
  asio::thread_pool pool_{2};
  Service service_{test_support::config_with_credentials(dc_.directory()), pool_.get_executor()};
};

TEST_F(MediaOnFakeDc, ALookupThatTakesTooLongFailsBeforeAnyChunkIsAsked) {
  inject({{"method", "messages.getMessages"}, {"no_answer", true}});
  EXPECT_EQ(error_of(download(300ms, 5s)), "Telegram media lookup timed out");
  EXPECT_EQ(dc_.calls("upload.getFile").size(), 0u);
  EXPECT_EQ(cache_entries(), std::vector<std::string>{});
  // The next lookup is answered, and the whole file arrives.
  const auto written = download(5s, 5s);
  ASSERT_EQ(error_of(written), "");
  EXPECT_EQ(std::get<std::uint64_t>(written), static_cast<std::uint64_t>(kFileSize));
}

// A chunk in the middle of the file is never answered: the download gives up on it, abandons
// the request after it, and leaves neither the partial file nor a cache file.
TEST_F(MediaOnFakeDc, AChunkThatTakesTooLongFailsTheDownloadAndRemovesThePartialFile) {
  inject({{"method", "upload.getFile"},
          {"match", {{"offset", mtproto::net::kFileChunkSize}}},
          {"no_answer", true}});
  // Long enough for the first chunk to arrive on a loaded machine, so the one after it is asked.
  EXPECT_EQ(error_of(download(5s, 2s)), "Telegram media download timed out");
  EXPECT_EQ(cache_entries(), std::vector<std::string>{});
  ASSERT_GE(dc_.calls("upload.getFile").size(), 2u);
  // The connection stays usable for the next download.
  const auto written = download(5s, 5s);
  ASSERT_EQ(error_of(written), "");
  EXPECT_EQ(cache_entries().size(), 1u);
}

}  // namespace
}  // namespace service
