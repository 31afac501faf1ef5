// The Telegram side of reading against the fake data center: the history iterator across
// answers, and the timeouts of history requests and read receipts (short ones here; the read
// itself waits 45 s).
#include <gtest/gtest.h>

#include <asio/thread_pool.hpp>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "service/reading/history_iterator.h"
#include "service/reading/page_receipt.h"
#include "service/reading/walk_history.h"
#include "service/service.h"
#include "service_on_fake_dc.h"
#include "support/fake_dc.h"

namespace service {
namespace {

using namespace std::chrono_literals;
using service_test::attempt;
using service_test::error_of;

constexpr ChatAccess kBob{2000, 8000};
constexpr std::string_view kCannotConfirm =
    "Cannot confirm the read receipt for this message page: ";

// Bob's chat: messages 1 to 250 (with `extra` among them), none read yet.
nlohmann::json reading_account(const nlohmann::json& extra = nlohmann::json::array()) {
  nlohmann::json messages = extra;
  for (int id = 1; id <= 250; ++id) {
    messages.push_back({{"id", id}, {"date", 1700000000 + id}, {"text", "m"}});
  }
  return {{"self", {{"id", 1000}, {"access_hash", "-7001"}, {"first_name", "Ada"}}},
          {"users", {{{"id", 2000}, {"access_hash", "8000"}, {"first_name", "Bob"}}}},
          {"dialogs", {{{"peer", "user:2000"}, {"read_inbox_max_id", 0}}}},
          {"messages", {{"user:2000", messages}}}};
}

class ReadingOnFakeDc : public ::testing::Test {
 protected:
  explicit ReadingOnFakeDc(const nlohmann::json& account = reading_account()) : dc_(account) {
    dc_.seed_store(test_support::FakeDc::Keys::Home);
  }

  // Every message of Bob's history from its newest on, through the iterator.
  service_test::Outcome<std::vector<std::int32_t>> iterate() {
    return attempt<std::vector<std::int32_t>>(
        pool_, service_,
        [](mtproto::net::Client client) -> asio::awaitable<std::vector<std::int32_t>> {
          HistoryIterator history(std::move(client), kBob, HistoryOffset{}, 5s);
          std::vector<std::int32_t> ids;
          while (const auto next = co_await history.next()) {
            ids.push_back(facts_of(*next->message).id);
          }
          co_return ids;
        });
  }

  std::string walk_with_timeout(std::chrono::milliseconds timeout) {
    return error_of(attempt<std::size_t>(
        pool_, service_, [timeout](mtproto::net::Client client) -> asio::awaitable<std::size_t> {
          const WalkRules rules{DateWindow{0, 2000000000}, 10u, std::nullopt, 10};
          const WalkedHistory walked = co_await walk_history(std::move(client), kBob, "user:2000",
                                                             rules, HistoryOffset{}, timeout);
          co_return walked.records.size();
        }));
  }

  std::string receipt(std::int32_t boundary, std::chrono::milliseconds timeout) {
    struct Confirmed {};
    return error_of(attempt<Confirmed>(
        pool_, service_, [=](mtproto::net::Client client) -> asio::awaitable<Confirmed> {
          co_await confirm_read_receipt(std::move(client), kBob, boundary, timeout);
          co_return Confirmed{};
        }));
  }

  // The API calls made after the last call of `method`.
  std::vector<std::string> methods_after(std::string_view method) const {
    std::vector<std::string> after;
    for (const auto& request : dc_.requests()) {
      if (request.value("kind", "") != "rpc") continue;
      if (request["method"] == method) {
        after.clear();
      } else {
        after.push_back(request["method"]);
      }
    }
    return after;
  }

  void inject(nlohmann::json rule) { dc_.command({{"inject", std::move(rule)}}); }

  test_support::FakeDc dc_;
  asio::thread_pool pool_{2};
  Service service_{test_support::config_with_credentials(dc_.directory()), pool_.get_executor()};
};

TEST_F(ReadingOnFakeDc, TheIteratorContinuesEachAnswerFromItsLastMessage) {
  const auto ids = iterate();
  ASSERT_EQ(error_of(ids), "");
  std::vector<std::int32_t> expected;
  for (int id = 250; id >= 1; --id) expected.push_back(id);
  EXPECT_EQ(std::get<0>(ids), expected);
  // The short third answer ends the history: no fourth request.
  const auto requests = dc_.calls("messages.getHistory");
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1]["params"]["offsetId"], 151);
  EXPECT_EQ(requests[1]["params"]["offsetDate"], 1700000151);
  EXPECT_EQ(requests[2]["params"]["offsetId"], 51);
  for (const auto& request : requests) EXPECT_EQ(request["params"]["limit"], 100);
}

class PlaceholdersAtAnAnswersEnd : public ReadingOnFakeDc {
 protected:
  // Two deleted messages without an ID close the first answer of 100.
  PlaceholdersAtAnAnswersEnd()
      : ReadingOnFakeDc(reading_account(nlohmann::json::parse(
            R"([{"id": 0, "empty": true, "sort_id": 152.5},
                {"id": 0, "empty": true, "sort_id": 152.4}])"))) {}
};

TEST_F(PlaceholdersAtAnAnswersEnd, AreDeliveredOnceAndSkippedByTheNextRequest) {
  const auto ids = iterate();
  ASSERT_EQ(error_of(ids), "");
  std::vector<std::int32_t> expected;
  for (int id = 250; id >= 153; --id) expected.push_back(id);
  expected.insert(expected.end(), {0, 0});
  for (int id = 152; id >= 1; --id) expected.push_back(id);
  EXPECT_EQ(std::get<0>(ids), expected);
  const auto requests = dc_.calls("messages.getHistory");
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[1]["params"]["offsetId"], 153);
  EXPECT_EQ(requests[1]["params"]["addOffset"], 2);
}

TEST_F(ReadingOnFakeDc, AHistoryRequestThatTakesTooLongFailsTheWalk) {
  inject({{"method", "messages.getHistory"}, {"no_answer", true}});
  EXPECT_EQ(walk_with_timeout(300ms), "Telegram message request timed out");
  EXPECT_EQ(walk_with_timeout(5s), "");
}

TEST_F(ReadingOnFakeDc, AReceiptAppliedWhoseAnswerTimedOutIsConfirmedByTheChatState) {
  inject({{"method", "messages.readHistory"}, {"no_answer", true}, {"apply", true}});
  EXPECT_EQ(receipt(40, 300ms), "");
  EXPECT_EQ(methods_after("messages.readHistory"),
            std::vector<std::string>{"messages.getPeerDialogs"});
}

TEST_F(ReadingOnFakeDc, AReceiptLostBeforeTelegramAppliedItFails) {
  inject({{"method", "messages.readHistory"}, {"no_answer", true}});
  EXPECT_EQ(receipt(40, 300ms), std::string(kCannotConfirm) + "Telegram read receipt timed out");
  EXPECT_EQ(methods_after("messages.readHistory"),
            std::vector<std::string>{"messages.getPeerDialogs"});
}

TEST_F(ReadingOnFakeDc, AReceiptRefusedByTelegramIsNotAskedAboutAgain) {
  // Even when the boundary happens to be read already, a refusal is Telegram's answer.
  EXPECT_EQ(receipt(40, 5s), "");
  inject({{"method", "messages.readHistory"}, {"error", "PEER_ID_INVALID"}});
  EXPECT_EQ(receipt(30, 5s), std::string(kCannotConfirm) + "PEER_ID_INVALID (code 400)");
  EXPECT_EQ(methods_after("messages.readHistory"), std::vector<std::string>{});
}

}  // namespace
}  // namespace service
