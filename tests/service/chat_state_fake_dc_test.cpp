// Chat state and read receipts against the fake data center: the unread snapshot, the chats
// whose receipts cannot be sent, and receipts by basic group and supergroup.
#include <gtest/gtest.h>

#include <asio/thread_pool.hpp>
#include <nlohmann/json.hpp>
#include <string>

#include "service/chat_state/read_receipt.h"
#include "service/chat_state/unread_snapshot.h"
#include "service/service.h"
#include "service_on_fake_dc.h"
#include "support/fake_dc.h"

namespace service {
namespace {

using service_test::attempt;
using service_test::error_of;
using service_test::Outcome;

constexpr std::string_view kTopics =
    "Reading forums, monoforums and topic bots is not supported yet: topic-specific read "
    "receipts are required";
constexpr std::string_view kNoMetadata =
    "Cannot verify chat read-receipt support; Telegram did not return full chat metadata";

nlohmann::json chat_state_account() {
  return nlohmann::json::parse(R"({
    "self": {"id": 1000, "access_hash": "-7001", "first_name": "Ada"},
    "users": [
      {"id": 2000, "access_hash": "8000", "first_name": "Bob"},
      {"id": 2001, "access_hash": "8001", "first_name": "Helper", "bot": true},
      {"id": 2002, "access_hash": "8002", "first_name": "Topics", "bot": true,
       "bot_forum_view": true},
      {"id": 2003, "access_hash": "8003", "first_name": "Seen", "min": true}
    ],
    "chats": [{"id": 300, "title": "Family"}],
    "channels": [
      {"id": 4000, "access_hash": "9000", "title": "News", "broadcast": true},
      {"id": 4001, "access_hash": "9001", "title": "Makers", "megagroup": true},
      {"id": 4002, "access_hash": "9002", "title": "Forum", "megagroup": true, "forum": true},
      {"id": 4003, "access_hash": "9003", "title": "Shop", "monoforum": true},
      {"id": 4004, "access_hash": "9004", "title": "Gone", "forbidden": true},
      {"id": 4005, "access_hash": "9005", "title": "Not joined", "broadcast": true}
    ],
    "dialogs": [
      {"peer": "user:2000", "read_inbox_max_id": 1, "unread_mark": true},
      {"peer": "user:2001"}, {"peer": "user:2002"}, {"peer": "user:2003"},
      {"peer": "chat:300", "read_inbox_max_id": 0}, {"peer": "channel:4000"},
      {"peer": "channel:4001", "read_inbox_max_id": 10}, {"peer": "channel:4002"},
      {"peer": "channel:4003"}, {"peer": "channel:4004"}
    ],
    "messages": {
      "user:2000": [{"id": 1, "date": 1700000100, "text": "a"}, {"id": 2, "date": 1700000200, "text": "b"},
                    {"id": 3, "date": 1700000300, "out": true, "text": "c"}, {"id": 4, "date": 1700000400, "text": "d"}],
      "chat:300": [{"id": 5, "date": 1700000500, "text": "e"}, {"id": 6, "date": 1700000600, "text": "f"}],
      "channel:4001": [{"id": 11, "date": 1700000700, "text": "g"}, {"id": 12, "date": 1700000800, "text": "h"}]
    }
  })");
}

class ChatStateOnFakeDc : public ::testing::Test {
 protected:
  ChatStateOnFakeDc() { dc_.seed_store(test_support::FakeDc::Keys::Home); }

  Outcome<models::UnreadSnapshot> snapshot(std::int64_t marked_id, std::int64_t hash) {
    return attempt<models::UnreadSnapshot>(
        pool_, service_, [marked_id, hash](mtproto::net::Client client) {
          return fetch_unread_snapshot(std::move(client), marked_id, hash);
        });
  }

  std::string receipt(std::int64_t marked_id, std::int64_t hash, std::int32_t max_id) {
    struct Sent {};
    return error_of(
        attempt<Sent>(pool_, service_, [=](mtproto::net::Client client) -> asio::awaitable<Sent> {
          co_await send_read_receipt(client, read_history_request(marked_id, hash, max_id));
          co_return Sent{};
        }));
  }

  test_support::FakeDc dc_{chat_state_account()};
  asio::thread_pool pool_{2};
  Service service_{test_support::config_with_credentials(dc_.directory()), pool_.get_executor()};
};

std::string describe(const Outcome<models::UnreadSnapshot>& outcome) {
  if (const auto* error = std::get_if<std::string>(&outcome)) return *error;
  const auto& s = std::get<models::UnreadSnapshot>(outcome);
  return std::to_string(s.read_inbox_max_id) + "/" + std::to_string(s.top_message_id) + "/" +
         std::to_string(s.unread_count) + (s.unread_mark ? " marked" : "");
}

TEST_F(ChatStateOnFakeDc, SnapshotOfEachSupportedKindAndRefusals) {
  const struct {
    std::int64_t marked_id;
    std::int64_t hash;
    std::string_view expected;
  } cases[] = {
      {2000, 8000, "1/4/2 marked"},  // the outgoing message 3 is not unread
      {2001, 8001, "0/0/0"},         // an ordinary bot
      {-300, 0, "0/6/2"},
      {-1000000004001, 9001, "10/12/2"},
      {-1000000004000, 9000, "0/0/0"},
      {2002, 8002, kTopics},
      {-1000000004002, 9002, kTopics},
      {-1000000004003, 9003, kTopics},
      {2003, 8003, kNoMetadata},
      {-1000000004004, 9004, kNoMetadata},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(snapshot(c.marked_id, c.hash)), c.expected) << c.marked_id;
  }
  const auto sent = dc_.calls("messages.getPeerDialogs").front()["params"]["peers"];
  EXPECT_EQ(sent, nlohmann::json::parse(R"([{"_": "inputDialogPeer",
      "peer": {"_": "inputPeerUser", "userId": 2000, "accessHash": "8000"}}])"));

  // A channel the user never joined comes with its full record but without a dialog.
  EXPECT_EQ(describe(snapshot(-1000000004005, 9005)),
            "Telegram did not return dialog state for this chat; use a chat from list_chats");
}

TEST_F(ChatStateOnFakeDc, ReceiptsByBasicGroupAndSupergroupMoveTheReadState) {
  EXPECT_EQ(receipt(-300, 0, 6), "");
  const auto group = dc_.calls("messages.readHistory");
  ASSERT_EQ(group.size(), 1u);
  EXPECT_EQ(
      group[0]["params"],
      nlohmann::json::parse(R"({"peer": {"_": "inputPeerChat", "chatId": 300}, "maxId": 6})"));
  EXPECT_EQ(describe(snapshot(-300, 0)), "6/6/0");

  EXPECT_EQ(receipt(-1000000004001, 9001, 11), "");
  const auto supergroup = dc_.calls("channels.readHistory");
  ASSERT_EQ(supergroup.size(), 1u);
  EXPECT_EQ(supergroup[0]["params"], nlohmann::json::parse(R"({
      "channel": {"_": "inputChannel", "channelId": 4001, "accessHash": "9001"}, "maxId": 11})"));
  EXPECT_EQ(describe(snapshot(-1000000004001, 9001)), "11/12/1");

  EXPECT_EQ(receipt(2000, 8000, 4), "");
  EXPECT_EQ(describe(snapshot(2000, 8000)), "4/4/0");
}

TEST_F(ChatStateOnFakeDc, UnconfirmedChannelReceiptFails) {
  dc_.command({{"inject", {{"method", "channels.readHistory"}, {"result", false}}}});
  EXPECT_EQ(receipt(-1000000004001, 9001, 12), "Telegram did not confirm the channel read receipt");
  EXPECT_EQ(dc_.calls("channels.readHistory").size(), 1u);
}

}  // namespace
}  // namespace service
