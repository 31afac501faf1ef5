// A long-lived chat service on a seeded session: the remembered authorization, the status
// check that forgets it, the login-token notice and the lock released after the service.
#include <gtest/gtest.h>

#include <asio/thread_pool.hpp>
#include <chrono>
#include <string>
#include <thread>

#include "auth/session_lock.h"
#include "auth/telegram.h"
#include "mtproto/error.h"
#include "service/service.h"
#include "support/accounts.h"
#include "support/fake_dc.h"
#include "support/program/telegram.h"

namespace service {
namespace {

using namespace std::chrono_literals;

using test_support::FakeDc;
using test_support::run_on;

config::Config config_for(const FakeDc& dc) {
  return test_support::config_with_credentials(dc.directory());
}

// One operation: the checked client, or the error's text.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<std::string> use_client(Service& service, const auth::Telegram** used) {
  auto locked = co_await service.lock();
  try {
    *used = co_await service.client(*locked.state);
  } catch (const mtproto::Error& error) {
    co_return error.joined();
  }
  co_return "ok";
}

asio::awaitable<auth::LoginStatus> status_of(Service& service) { return service.status(); }

// Whether a login-token notice is stored, taking it without waiting.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<bool> login_notice_stored(Service& service) {
  auto locked = co_await service.lock();
  const auth::Telegram* telegram = co_await service.client(*locked.state);
  co_return co_await telegram->login_notify().wait_for(0ms);
}

class ServiceOnFakeDc : public ::testing::Test {
 protected:
  ServiceOnFakeDc() { dc_.seed_store(FakeDc::Keys::Home); }

  std::size_t state_checks() const { return dc_.calls("updates.getState").size(); }

  FakeDc dc_{test_support::account("basic")};
  asio::thread_pool pool_{2};
};

TEST_F(ServiceOnFakeDc, StatusStoresEveryAnswerAndClientChecksUntilSignedIn) {
  Service service(config_for(dc_), pool_.get_executor());

  const auth::LoginStatus first = run_on(pool_, status_of(service));
  EXPECT_TRUE(first.authorized);
  EXPECT_EQ(first.user_id, "1000");
  EXPECT_EQ(first.name, "Ada");
  EXPECT_EQ(first.username, std::nullopt);
  EXPECT_EQ(first.session_file, dc_.directory() / "telegram.session");
  EXPECT_EQ(state_checks(), 1u);
  EXPECT_EQ(dc_.calls("users.getUsers").size(), 1u);

  // The status answered true, so operations run without checking again.
  const auth::Telegram* connected = nullptr;
  EXPECT_EQ(run_on(pool_, use_client(service, &connected)), "ok");
  EXPECT_EQ(state_checks(), 1u);

  // Signed out elsewhere: the status says so and the service forgets its authorization.
  dc_.command({{"inject", {{"method", "updates.getState"}, {"error", "AUTH_KEY_UNREGISTERED"}}}});
  EXPECT_EQ(run_on(pool_, status_of(service)),
            auth::LoginStatus::signed_out(dc_.directory() / "telegram.session"));
  EXPECT_EQ(state_checks(), 2u);

  dc_.command({{"inject", {{"method", "updates.getState"}, {"error", "AUTH_KEY_UNREGISTERED"}}}});
  const auth::Telegram* again = nullptr;
  EXPECT_EQ(run_on(pool_, use_client(service, &again)),
            "Telegram is not logged in; run `vintorak login` in a terminal first");
  EXPECT_EQ(state_checks(), 3u);

  // A check that succeeds is remembered; the one client serves every operation.
  EXPECT_EQ(run_on(pool_, use_client(service, &again)), "ok");
  EXPECT_EQ(run_on(pool_, use_client(service, &again)), "ok");
  EXPECT_EQ(state_checks(), 4u);
  EXPECT_EQ(again, connected);
}

TEST_F(ServiceOnFakeDc, LoginTokenNoticeReachesTheClientAndWaitsForNobody) {
  Service service(config_for(dc_), pool_.get_executor());
  const auth::Telegram* connected = nullptr;
  ASSERT_EQ(run_on(pool_, use_client(service, &connected)), "ok");
  // Pushed while nobody waits: the notice is kept until the next wait takes it.
  dc_.command(nlohmann::json::parse(R"({"push_updates": {"dc": 2, "updates":
      {"_": "updateShort", "update": {"_": "updateLoginToken"}, "date": 0}}})"));
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!run_on(pool_, login_notice_stored(service))) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no login-token notice";
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_FALSE(run_on(pool_, login_notice_stored(service)));
}

TEST_F(ServiceOnFakeDc, DroppingTheServiceReleasesTheLock) {
  {
    Service service(config_for(dc_), pool_.get_executor());
    const auth::Telegram* connected = nullptr;
    ASSERT_EQ(run_on(pool_, use_client(service, &connected)), "ok");
    EXPECT_THROW(auth::acquire_session_lock(dc_.directory()), mtproto::Error);
  }
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    try {
      auth::acquire_session_lock(dc_.directory());
      break;
    } catch (const mtproto::Error&) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the lock was never released";
      std::this_thread::sleep_for(10ms);
    }
  }
}

}  // namespace
}  // namespace service
