// Chat resolution against the fake data center: typed chat IDs from the peer cache or a dialog
// walk, usernames, display names, and the 50-fetch bound of a walk in a large account.
#include <gtest/gtest.h>

#include <asio/thread_pool.hpp>
#include <nlohmann/json.hpp>
#include <string>

#include "service/resolve/find_chat_access.h"
#include "service/resolve/resolve_chat.h"
#include "service/service.h"
#include "service_on_fake_dc.h"
#include "support/fake_dc.h"

namespace service {
namespace {

using service_test::attempt;
using service_test::error_of;
using service_test::Outcome;

// Pinned Bob, an archived pinned channel behind the archive's row, then the main list newest
// first; Noah exists but has no dialog.
nlohmann::json resolution_account() {
  return nlohmann::json::parse(R"({
    "self": {"id": 1000, "access_hash": "-7001", "first_name": "Ada"},
    "users": [
      {"id": 2000, "access_hash": "8000", "first_name": "Bob", "username": "bob"},
      {"id": 2001, "access_hash": "8001", "first_name": "Зувра", "last_name": "Ключ"},
      {"id": 2002, "access_hash": "8002", "first_name": "Team"},
      {"id": 2003, "access_hash": "8003", "first_name": "team"},
      {"id": 2004, "access_hash": "8004", "first_name": "Dream Team fan"},
      {"id": 2006, "access_hash": "8006", "first_name": "Noah", "username": "noah"}
    ],
    "chats": [{"id": 300, "title": "Family"}],
    "channels": [
      {"id": 4000, "access_hash": "9000", "title": "News", "username": "news", "broadcast": true},
      {"id": 4001, "access_hash": "9001", "title": "Makers", "megagroup": true}
    ],
    "dialogs": [
      {"peer": "user:2000", "pinned": true},
      {"peer": "channel:4000", "folder_id": 1, "pinned": true},
      {"folder_entry": 1},
      {"peer": "user:2001"}, {"peer": "chat:300"}, {"peer": "channel:4001"},
      {"peer": "user:2002"}, {"peer": "user:2003"}, {"peer": "user:2004"}
    ],
    "messages": {
      "user:2000": [{"id": 1, "date": 1700000100, "text": "hi"}],
      "channel:4000": [{"id": 1, "date": 1700000200, "text": "news"}],
      "user:2001": [{"id": 2, "date": 1700000900, "text": "a"}],
      "chat:300": [{"id": 3, "date": 1700000800, "text": "b"}],
      "channel:4001": [{"id": 2, "date": 1700000700, "text": "c"}],
      "user:2002": [{"id": 4, "date": 1700000600, "text": "d"}],
      "user:2003": [{"id": 5, "date": 1700000500, "text": "e"}],
      "user:2004": [{"id": 6, "date": 1700000400, "text": "f"}]
    }
  })");
}

// 5001 dialogs in the main list, none pinned or archived; dialog i is peer 100000 + i, every
// fourth a user "User NNNNN" numbered from 1.
nlohmann::json crowded_account() {
  return nlohmann::json::parse(R"({
    "self": {"id": 1000, "access_hash": "-7001", "first_name": "Ada"},
    "generate": {"dialogs": 5001, "pinned": 0, "archive_every": 0}
  })");
}

class ResolutionOnFakeDc : public ::testing::Test {
 protected:
  explicit ResolutionOnFakeDc(nlohmann::json account = resolution_account()) : dc_(account) {
    dc_.seed_store(test_support::FakeDc::Keys::Home);
  }

  Outcome<ResolvedChat> resolve(std::string chat) {
    return attempt<ResolvedChat>(pool_, service_, [chat](mtproto::net::Client client) {
      return resolve_chat(std::move(client), chat);
    });
  }

  std::size_t dialog_requests() const {
    return dc_.calls("messages.getDialogs").size() + dc_.calls("messages.getPinnedDialogs").size();
  }

  test_support::FakeDc dc_;
  asio::thread_pool pool_{2};
  Service service_{test_support::config_with_credentials(dc_.directory()), pool_.get_executor()};
};

ResolvedChat resolved(const Outcome<ResolvedChat>& outcome) {
  if (const auto* error = std::get_if<std::string>(&outcome)) {
    ADD_FAILURE() << *error;
    return {};
  }
  return std::get<ResolvedChat>(outcome);
}

TEST_F(ResolutionOnFakeDc, TypedIdOfAListedChatComesFromTheCacheWithOneLookup) {
  const models::ChatPage page = test_support::run_on(pool_, service_.list_chats({}));
  ASSERT_TRUE(page.complete);
  const std::size_t walked = dialog_requests();

  const struct {
    const char* id;
    const char* lookup;
    models::ChatSummary summary;
    ChatAccess access;
  } cases[] = {
      {"user:2001", "users.getUsers", {"user:2001", "Зувра Ключ", {}, "user", {}}, {2001, 8001}},
      {"chat:300", "messages.getChats", {"chat:300", "Family", {}, "group", {}}, {-300, 0}},
      {"channel:4001",
       "channels.getChannels",
       {"channel:4001", "Makers", {}, "group", {}},
       {-1000000004001, 9001}},
  };
  for (const auto& c : cases) {
    const std::size_t lookups = dc_.calls(c.lookup).size();
    const ResolvedChat chat = resolved(resolve(c.id));
    EXPECT_EQ(chat.summary, c.summary) << c.id;
    EXPECT_EQ(chat.access, c.access) << c.id;
    EXPECT_EQ(dc_.calls(c.lookup).size(), lookups + 1) << c.id;
  }
  EXPECT_EQ(dialog_requests(), walked);
  const auto channel_lookup = dc_.calls("channels.getChannels").back()["params"]["id"][0];
  EXPECT_EQ(
      channel_lookup,
      nlohmann::json::parse(R"({"_": "inputChannel", "channelId": 4001, "accessHash": "9001"})"));
}

TEST_F(ResolutionOnFakeDc, TypedIdNotCachedWalksTheDialogListUntilFound) {
  const ResolvedChat chat = resolved(resolve("channel:4001"));
  EXPECT_EQ(chat.access, (ChatAccess{-1000000004001, 9001}));
  EXPECT_EQ(dc_.calls("messages.getPinnedDialogs").size(), 2u);
  const auto pages = dc_.calls("messages.getDialogs");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0]["params"]["limit"], 100);
  EXPECT_EQ(pages[0]["params"]["excludePinned"], true);
  EXPECT_EQ(pages[0]["params"]["offsetPeer"]["_"], "inputPeerEmpty");

  EXPECT_EQ(error_of(resolve("user:2006")),
            "Chat user:2006 was not found in this account's dialogs");
  const std::size_t before = dialog_requests();
  EXPECT_EQ(error_of(resolve("user:0")), "Typed chat ID is outside Telegram's valid range");
  EXPECT_EQ(dialog_requests(), before);
}

TEST_F(ResolutionOnFakeDc, AccessLookupWantsATypedId) {
  const auto outcome = attempt<ChatAccess>(pool_, service_, [](mtproto::net::Client client) {
    return find_chat_access(std::move(client), "Bob");
  });
  EXPECT_EQ(error_of(outcome), "Use a typed ID from list_chats, for example user:123");
}

TEST_F(ResolutionOnFakeDc, Usernames) {
  const ResolvedChat bob = resolved(resolve("@bob"));
  EXPECT_EQ(bob.summary, (models::ChatSummary{"user:2000", "Bob", "bob", "user", {}}));
  EXPECT_EQ(bob.access, (ChatAccess{2000, 8000}));
  // No dialog is needed for a username.
  EXPECT_EQ(resolved(resolve("@noah")).access, (ChatAccess{2006, 8006}));
  EXPECT_EQ(resolved(resolve("@news")).summary.kind, "channel");
  EXPECT_EQ(dialog_requests(), 0u);

  EXPECT_EQ(error_of(resolve("@nobody")), "Telegram username was not found");
  const std::size_t lookups = dc_.calls("contacts.resolveUsername").size();
  EXPECT_EQ(error_of(resolve("@")), "Username cannot be empty");
  EXPECT_EQ(dc_.calls("contacts.resolveUsername").size(), lookups);

  // Only one at sign is taken off; the fake refuses the rest as Telegram would.
  EXPECT_NE(error_of(resolve("@@bob")), "");
  EXPECT_EQ(dc_.calls("contacts.resolveUsername").back()["params"]["username"], "@bob");

  dc_.command(nlohmann::json::parse(R"({"inject": {"method": "contacts.resolveUsername",
      "result": {"_": "contacts.resolvedPeer", "peer": {"_": "peerUser", "userId": 9999},
                 "users": [], "chats": []}}})"));
  EXPECT_EQ(error_of(resolve("@bob")), "Telegram username was not found");
}

TEST_F(ResolutionOnFakeDc, UsernameAnswersFillThePeerCacheAsListingsDo) {
  const auto cached_access_of = [this](std::string chat) {
    return attempt<ChatAccess>(pool_, service_, [chat](mtproto::net::Client client) {
      return find_chat_access(std::move(client), chat);
    });
  };
  const Outcome<ChatAccess> noah{ChatAccess{2006, 8006}};
  // Noah has no dialog: only the username answer can have brought his access.
  EXPECT_EQ(resolved(resolve("@noah")).access, (ChatAccess{2006, 8006}));
  EXPECT_EQ(cached_access_of("user:2006"), noah);
  EXPECT_EQ(dialog_requests(), 0u);

  // A `min` record of a cached user never replaces the access hash the cache holds.
  dc_.command(nlohmann::json::parse(R"({"inject": {"method": "contacts.resolveUsername",
      "result": {"_": "contacts.resolvedPeer", "peer": {"_": "peerUser", "userId": 2006},
                 "users": [{"_": "user", "id": 2006, "min": true, "accessHash": "77",
                            "firstName": "Noah"}],
                 "chats": []}}})"));
  EXPECT_EQ(resolved(resolve("@noah")).access, (ChatAccess{2006, 8006}));
  EXPECT_EQ(cached_access_of("user:2006"), noah);
  EXPECT_EQ(dialog_requests(), 0u);
}

TEST_F(ResolutionOnFakeDc, DisplayNames) {
  const ResolvedChat unique = resolved(resolve("зувра"));
  EXPECT_EQ(unique.summary, (models::ChatSummary{"user:2001", "Зувра Ключ", {}, "user", 0}));
  EXPECT_EQ(unique.access, (ChatAccess{2001, 8001}));
  EXPECT_EQ(resolved(resolve("MAKERS")).summary.id, "channel:4001");
  // An archived pinned chat is among the candidates too.
  EXPECT_EQ(resolved(resolve("News")).summary.id, "channel:4000");

  EXPECT_EQ(error_of(resolve("Team")),
            "Ambiguous chat name; choose a typed chat ID from these candidates: "
            R"([{"id":"user:2002","name":"Team","username":null,"kind":"user","unread_count":0},)"
            R"({"id":"user:2003","name":"team","username":null,"kind":"user","unread_count":0}])");
  EXPECT_EQ(error_of(resolve("Nobody here")),
            "No chat matched \"nobody here\". Search with list_chats or use @username");
}

class CrowdedAccount : public ResolutionOnFakeDc {
 protected:
  CrowdedAccount() : ResolutionOnFakeDc(crowded_account()) {}
};

TEST_F(CrowdedAccount, WalksStopAfterFiftyFetches) {
  EXPECT_EQ(error_of(resolve("User 05001")),
            "Name lookup reached 5000 dialogs; use list_chats with query and follow next_cursor, "
            "then read by typed chat ID to avoid an ambiguous match");
  EXPECT_EQ(dc_.calls("messages.getDialogs").size(), 49u);
  EXPECT_EQ(dc_.calls("messages.getPinnedDialogs").size(), 2u);

  // The oldest chat lies beyond the first 5000 dialogs (pinned phase included).
  EXPECT_EQ(error_of(resolve("user:105000")),
            "Chat access information was not found in the first 5000 dialogs. Continue list_chats "
            "with its next_cursor until the chat is listed, then retry its typed ID");
  EXPECT_EQ(dc_.calls("messages.getDialogs").size(), 98u);
  // One reached by the walk resolves.
  EXPECT_EQ(resolved(resolve("user:104000")).access, (ChatAccess{104000, 104000312007}));
}

}  // namespace
}  // namespace service
