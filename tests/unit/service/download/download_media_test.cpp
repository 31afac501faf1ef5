#include <gtest/gtest.h>

#include <asio/thread_pool.hpp>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "mtproto/error.h"
#include "service/media/asset_ref.h"
#include "service/service.h"
#include "support/program/telegram.h"
#include "support/temp_dir.h"

namespace service {
namespace {

// Lends `service`: run_on waits for the coroutine to end.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<std::string> download_error(Service& service,
                                            models::DownloadMediaRequest request) {
  try {
    co_await service.download_media(std::move(request));
  } catch (const mtproto::Error& error) {
    co_return error.joined();
  }
  co_return "downloaded";
}

// The token and the limit are checked before the service reaches for its credentials, so a
// request that passes both fails on the missing credentials, and nothing is created.
TEST(DownloadMedia, ChecksTokenAndLimitBeforeConnecting) {
  test_support::TempDir dir;
  asio::thread_pool pool(2);
  config::Config no_credentials;
  no_credentials.data_dir = dir / "data";
  Service service(no_credentials, pool.get_executor());
  const std::string token = media::AssetRef{1, "user:2000", 3, 6000}.encode();
  const std::string range = "max_bytes must be between 1 and 2147483648 (2 GiB)";
  const std::string credentials =
      "Set TELEGRAM_API_ID and TELEGRAM_API_HASH in the environment or .env, then run "
      "`vintorak login`";
  const struct {
    std::string asset_id;
    std::optional<std::uint64_t> max_bytes;
    std::string outcome;
  } cases[] = {
      {token, 0, range},
      {token, 2147483649u, range},
      {token, UINT64_MAX, range},
      {token, 1, credentials},
      {token, 2147483648u, credentials},
      {token, std::nullopt, credentials},
      // The token comes first: a bad one with a bad limit names the token.
      {media::AssetRef{2, "user:2000", 3, 6000}.encode(), 0, "Unsupported asset version"},
  };
  for (const auto& c : cases) {
    models::DownloadMediaRequest request;
    request.asset_id = c.asset_id;
    request.max_bytes = c.max_bytes;
    EXPECT_EQ(test_support::run_on(pool, download_error(service, request)), c.outcome)
        << (c.max_bytes ? std::to_string(*c.max_bytes) : "absent");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "data"));
}

}  // namespace
}  // namespace service
