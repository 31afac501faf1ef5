#include "service/service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "mtproto/error.h"
#include "support/program/telegram.h"
#include "support/temp_dir.h"

namespace service {
namespace {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<std::string> client_outcome(Service& service, bool* holds_client) {
  auto locked = co_await service.lock();
  std::string outcome = "signed in";
  try {
    co_await service.client(*locked.state);
  } catch (const mtproto::Error& error) {
    outcome = error.joined();
  }
  *holds_client = locked.state->telegram != nullptr;
  co_return outcome;
}

asio::awaitable<auth::LoginStatus> status_of(Service& service) { return service.status(); }

// A failed connect keeps nothing, so the next operation connects again; a failed check keeps
// the client and stays unauthorized.
TEST(Service, FailedConnectKeepsNothingAndFailedCheckKeepsTheClient) {
  test_support::TempDir dir;
  test_support::RefusingPort refusing;
  asio::thread_pool pool(2);
  Service service(test_support::config_with_credentials(dir.path()), pool.get_executor());
  const auto session_file = dir / "telegram.session";

  std::filesystem::create_directory(session_file);
  bool holds_client = true;
  EXPECT_EQ(test_support::run_on(pool, client_outcome(service, &holds_client)),
            "State file must be a regular file: " + session_file.string());
  EXPECT_FALSE(holds_client);

  std::filesystem::remove(session_file);
  std::ofstream(session_file).close();
  test_support::seed_unreachable_session(session_file, refusing.port());
  const std::string failed_check =
      test_support::run_on(pool, client_outcome(service, &holds_client));
  EXPECT_EQ(failed_check.rfind("Cannot check Telegram authorization: ", 0), 0u) << failed_check;
  EXPECT_TRUE(holds_client);
}

TEST(Service, StatusWithoutSessionFileConnectsNothing) {
  test_support::TempDir dir;
  asio::thread_pool pool(2);
  config::Config no_credentials;
  no_credentials.data_dir = dir / "data";
  Service service(no_credentials, pool.get_executor());
  const auth::LoginStatus status = test_support::run_on(pool, status_of(service));
  EXPECT_EQ(status, auth::LoginStatus::signed_out(dir / "data" / "telegram.session"));
  EXPECT_FALSE(std::filesystem::exists(dir / "data"));
  bool holds_client = true;
  EXPECT_NE(
      test_support::run_on(pool, client_outcome(service, &holds_client)).find("TELEGRAM_API_ID"),
      std::string::npos);
  EXPECT_FALSE(holds_client);
}

}  // namespace
}  // namespace service
