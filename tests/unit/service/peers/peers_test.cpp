#include "service/peers/peers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "mtproto/error.h"
#include "service/peers/peer_map.h"
#include "support/tl_builders.h"

namespace service {
namespace {

namespace tl = mtproto::tl;

using test_support::basic_group;
using test_support::channel;
using test_support::user;

TEST(PeerSummary, UsersGroupsAndChannels) {
  auto empty_user = tl::make<tl::userEmpty>();
  empty_user->id = 9;
  auto empty_chat = tl::make<tl::chatEmpty>();
  empty_chat->id = 10;
  auto forbidden_chat = tl::make<tl::chatForbidden>();
  forbidden_chat->id = 11;
  forbidden_chat->title = "Old group";
  auto forbidden_channel = tl::make<tl::channelForbidden>();
  forbidden_channel->id = 12;
  forbidden_channel->title = "Closed news";
  forbidden_channel->broadcast = true;
  auto forbidden_supergroup = tl::make<tl::channelForbidden>();
  forbidden_supergroup->id = 13;
  forbidden_supergroup->title = "Closed talk";
  forbidden_supergroup->megagroup = true;

  const struct {
    PeerObject peer;
    models::ChatSummary expected;
  } cases[] = {
      {user(42, "Alice", "Liddell", "alice"), {"user:42", "Alice Liddell", "alice", "user", {}}},
      {user(43, "Bob", "", std::nullopt), {"user:43", "Bob", {}, "user", {}}},
      // The space stays even without a first name, as the name is always first + space + last.
      {user(44, std::nullopt, "Carroll", std::nullopt), {"user:44", " Carroll", {}, "user", {}}},
      {tl::Ptr<tl::User>(empty_user), {"user:9", "", {}, "user", {}}},
      {basic_group(5, "Team"), {"chat:5", "Team", {}, "group", {}}},
      {tl::Ptr<tl::Chat>(empty_chat), {"chat:10", "Unavailable chat", {}, "group", {}}},
      {tl::Ptr<tl::Chat>(forbidden_chat), {"chat:11", "Old group", {}, "group", {}}},
      {channel(77, "Talk", "talk", false), {"channel:77", "Talk", "talk", "group", {}}},
      {channel(78, "News", "news", true), {"channel:78", "News", "news", "channel", {}}},
      {tl::Ptr<tl::Chat>(forbidden_channel), {"channel:12", "Closed news", {}, "channel", {}}},
      {tl::Ptr<tl::Chat>(forbidden_supergroup), {"channel:13", "Closed talk", {}, "group", {}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(summarize_peer(c.peer), c.expected) << c.expected.id;
  }
}

TEST(PeerIds, ReferencesAreMarkedByKind) {
  auto to_user = tl::make<tl::peerUser>();
  to_user->user_id = 42;
  auto to_chat = tl::make<tl::peerChat>();
  to_chat->chat_id = 999999999999;
  auto to_channel = tl::make<tl::peerChannel>();
  to_channel->channel_id = 1;
  EXPECT_EQ(marked_peer_id(*to_user), 42);
  EXPECT_EQ(marked_peer_id(*to_chat), -999999999999);
  EXPECT_EQ(marked_peer_id(*to_channel), -1000000000001);
}

TEST(PeerIds, IdsThatNameNoChatAreErrors) {
  const auto refused = [](tl::Ptr<tl::Peer> peer) {
    try {
      marked_peer_id(*peer);
    } catch (const mtproto::Error& error) {
      return error.joined().starts_with("Telegram sent a peer ID that no typed chat ID can name");
    }
    return false;
  };
  auto zero_user = tl::make<tl::peerUser>();
  auto negative_user = tl::make<tl::peerUser>();
  negative_user->user_id = -5;
  // A basic group past the chat range would read back as a channel.
  auto big_chat = tl::make<tl::peerChat>();
  big_chat->chat_id = 1000000000000;
  auto negative_chat = tl::make<tl::peerChat>();
  negative_chat->chat_id = std::numeric_limits<std::int64_t>::min();
  auto huge_channel = tl::make<tl::peerChannel>();
  huge_channel->channel_id = std::numeric_limits<std::int64_t>::max();
  EXPECT_TRUE(refused(zero_user));
  EXPECT_TRUE(refused(negative_user));
  EXPECT_TRUE(refused(big_chat));
  EXPECT_TRUE(refused(negative_chat));
  EXPECT_TRUE(refused(huge_channel));
}

TEST(PeerMap, FindsUsersAndChatsByMarkedId) {
  const PeerMap peers({user(42, "Alice", std::nullopt, std::nullopt), nullptr,
                       user(42, "Second", std::nullopt, std::nullopt), user(0, "Bad", {}, {})},
                      {basic_group(42, "Group 42"), channel(42, "Channel 42", {}, true)});
  ASSERT_NE(peers.find(42), nullptr);
  EXPECT_EQ(summarize_peer(*peers.find(42)).name, "Alice");
  ASSERT_NE(peers.find(-42), nullptr);
  EXPECT_EQ(summarize_peer(*peers.find(-42)).name, "Group 42");
  ASSERT_NE(peers.find(-1000000000042), nullptr);
  EXPECT_EQ(summarize_peer(*peers.find(-1000000000042)).name, "Channel 42");
  EXPECT_EQ(peers.find(0), nullptr);
  EXPECT_EQ(peers.find(43), nullptr);
}

}  // namespace
}  // namespace service
