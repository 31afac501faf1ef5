#include "service/peers/chat_access.h"

#include <gtest/gtest.h>

#include "mtproto/tl/api/InputChannel.h"
#include "mtproto/tl/api/InputPeer.h"
#include "mtproto/tl/api/InputUser.h"
#include "service/peers/chat_id.h"

namespace service::chat_access_test {
namespace {

namespace tl = mtproto::tl;

TEST(ChatAccess, KindsAndBareIdsAtTheEdgesOfEachRange) {
  const struct {
    const char* typed;
    PeerKind kind;
    std::int64_t bare;
  } cases[] = {
      {"user:1", PeerKind::User, 1},
      {"user:1099511627775", PeerKind::User, 1099511627775},
      {"chat:1", PeerKind::BasicGroup, 1},
      {"chat:999999999999", PeerKind::BasicGroup, 999999999999},
      {"channel:1", PeerKind::Channel, 1},
      {"channel:997852516352", PeerKind::Channel, 997852516352},
      {"channel:3000000000000", PeerKind::Channel, 3000000000000},
  };
  for (const auto& c : cases) {
    const std::int64_t marked = *parse_chat_id(c.typed);
    EXPECT_EQ(peer_kind(marked), c.kind) << c.typed;
    EXPECT_EQ(bare_peer_id(marked), c.bare) << c.typed;
  }
}

TEST(ChatAccess, InputObjectsCarryTheBareIdAndHash) {
  const auto user_peer = input_peer({42, -3});
  const auto* user = tl::as<tl::inputPeerUser>(user_peer);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->user_id, 42);
  EXPECT_EQ(user->access_hash, -3);

  const auto chat_peer = input_peer({-9, 0});
  const auto* chat = tl::as<tl::inputPeerChat>(chat_peer);
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->chat_id, 9);

  const auto channel_peer = input_peer({-1000000000007, 5});
  const auto* channel = tl::as<tl::inputPeerChannel>(channel_peer);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->channel_id, 7);
  EXPECT_EQ(channel->access_hash, 5);

  const auto channel_input = input_channel({-1000000000007, 5});
  const auto* input = tl::as<tl::inputChannel>(channel_input);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->channel_id, 7);
  const auto user_input = input_user({42, -3});
  const auto* bare_user = tl::as<tl::inputUser>(user_input);
  ASSERT_NE(bare_user, nullptr);
  EXPECT_EQ(bare_user->access_hash, -3);
}

}  // namespace
}  // namespace service::chat_access_test
