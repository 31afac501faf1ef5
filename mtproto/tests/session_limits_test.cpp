// The session's outgoing limits and the memory of what it sent: how much one container and one
// acknowledgement may carry, what a refused container takes along when it is sent again, and
// that old unconfirmed messages are forgotten.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "mtproto/session/session.h"
#include "mtproto/tl/mt/BadMsgNotification.h"
#include "mtproto/tl/mt/MsgsAck.h"
#include "mtproto/tl/mt/functions/ping_delay_disconnect.h"
#include "session_test_fixture.h"

namespace mtproto::session {
namespace {

using namespace std::chrono_literals;
namespace mt = tl::mt;
using testing::acked_ids;
using testing::boxed;
using testing::ClientPacket;
using testing::InnerMessage;
using testing::kUpdate;
using testing::SessionTest;

// Telegram's limits for what a client sends.
constexpr std::size_t kContainerMessages = 1020;
constexpr std::size_t kContainerBytes = 512 * 1024;
constexpr std::size_t kAckIds = 8192;

// A request of `size` bytes whose last bytes name it.
Bytes numbered_request(std::uint32_t n, std::size_t size = 8) {
  Bytes body(size, 0x55);
  for (int i = 0; i < 4; ++i) body[size - 4 + i] = static_cast<std::uint8_t>(n >> (8 * i));
  return body;
}

class SessionLimitsTest : public SessionTest {
 protected:
  // Delivers `count` content-related updates in server containers; returns their msg_ids.
  std::vector<std::int64_t> deliver_updates(std::size_t count) {
    std::vector<std::int64_t> ids;
    while (ids.size() < count) {
      std::vector<InnerMessage> inner;
      for (std::size_t i = 0; i < 1000 && ids.size() < count; ++i) {
        ids.push_back(peer_.msg_id_at(now_));
        inner.push_back({ids.back(), static_cast<std::int32_t>(2 * ids.size() - 1), kUpdate});
      }
      deliver(testing::container_body(inner), 0);
    }
    return ids;
  }

  // The server refuses the salt of `packet`'s outer message and names its new one.
  void refuse_salt(const ClientPacket& packet, std::int64_t new_salt) {
    mt::bad_server_salt bad;
    bad.bad_msg_id = packet.outer.msg_id;
    bad.bad_msg_seqno = packet.outer.seqno;
    bad.error_code = 48;
    bad.new_server_salt = new_salt;
    deliver(boxed(bad), 2);
  }

  static std::size_t body_bytes(const ClientPacket& packet) {
    return std::accumulate(packet.messages.begin(), packet.messages.end(), std::size_t{0},
                           [](std::size_t sum, const auto& m) { return sum + m.body.size(); });
  }
};

TEST_F(SessionLimitsTest, ContainerHoldsAtMost1020MessagesWithASlotForTheAcknowledgement) {
  const auto update_ids = deliver_updates(1);
  for (std::uint32_t n = 0; n < 1100; ++n) session_.send(numbered_request(n));
  const ClientPacket first = sent();
  ASSERT_EQ(first.messages.size(), kContainerMessages);
  EXPECT_EQ(acked_ids(first), update_ids);
  EXPECT_EQ(testing::constructor(first.messages.back().body), mt::msgs_ack::kId);

  // Without acknowledgements waiting, the slot stays free; every request goes out once, in order.
  const ClientPacket second = sent();
  EXPECT_EQ(second.messages.size(), 1100 - (kContainerMessages - 1));
  std::uint32_t next = 0;
  for (const ClientPacket* packet : {&first, &second}) {
    for (const auto& m : packet->messages) {
      if (testing::constructor(m.body) == mt::msgs_ack::kId) continue;
      EXPECT_EQ(m.body, numbered_request(next++));
    }
  }
  EXPECT_EQ(next, 1100u);
}

TEST_F(SessionLimitsTest, ContainerStaysWithin512KilobytesAcknowledgementIncluded) {
  deliver_updates(kAckIds);
  constexpr std::size_t kRequestBytes = 100 * 1024;
  for (std::uint32_t n = 0; n < 12; ++n) session_.send(numbered_request(n, kRequestBytes));
  std::uint32_t next = 0;
  while (next < 12) {
    const ClientPacket packet = sent();
    ASSERT_FALSE(packet.messages.empty());
    EXPECT_LE(body_bytes(packet), kContainerBytes);
    std::size_t requests = 0;
    for (const auto& m : packet.messages) {
      if (testing::constructor(m.body) == mt::msgs_ack::kId) continue;
      EXPECT_EQ(m.body, numbered_request(next++, kRequestBytes));
      ++requests;
    }
    // Full: one more request would not have fitted.
    if (next < 12) {
      EXPECT_GT(body_bytes(packet) + kRequestBytes, kContainerBytes);
    }
    EXPECT_GE(requests, 1u);
  }
}

TEST_F(SessionLimitsTest, OneAcknowledgementCarriesAtMost8192Ids) {
  const auto update_ids = deliver_updates(kAckIds + 10);
  const auto first = acked_ids(sent());
  now_ += Session::kAckDelay;  // the few left wait for their delay
  const auto second = acked_ids(sent());
  ASSERT_EQ(first.size(), kAckIds);
  EXPECT_EQ(second.size(), 10u);
  std::vector<std::int64_t> all = first;
  all.insert(all.end(), second.begin(), second.end());
  EXPECT_EQ(all, update_ids);
}

// bad_server_salt names the container; everything in it goes again under the new salt: the
// requests, and also the acknowledgements (else the server sends those messages again) and the
// ping (else the server closes the connection when its delay runs out).
TEST_F(SessionLimitsTest, ContainerResentAfterBadServerSaltCarriesItsAcknowledgementsAndPing) {
  const auto update_ids = deliver_updates(3);
  session_.ping(77, 75);
  session_.send(numbered_request(1));
  const ClientPacket packet = sent();
  ASSERT_TRUE(packet.container);
  ASSERT_EQ(packet.messages.size(), 3u);

  refuse_salt(packet, 778);

  const ClientPacket again = sent();
  EXPECT_EQ(again.salt, 778);
  std::size_t pings = 0;
  std::size_t requests = 0;
  for (const auto& m : again.messages) {
    if (testing::constructor(m.body) == mt::ping_delay_disconnect::kId) ++pings;
    if (m.body == numbered_request(1)) ++requests;
  }
  EXPECT_EQ(pings, 1u);
  EXPECT_EQ(requests, 1u);
  EXPECT_EQ(acked_ids(again), update_ids);
  EXPECT_FALSE(session_.next_packet(now_).has_value());
}

// Acknowledgements and pings the server never confirmed are remembered for notices about them only
// so long: a notice naming an older container of them resends nothing.
TEST_F(SessionLimitsTest, SentMessagesAreForgottenAfterTheirWindow) {
  deliver_updates(1);
  session_.ping(78, 75);
  const ClientPacket old = sent();
  ASSERT_TRUE(old.container);  // the ping and the acknowledgement

  now_ += 601s;
  session_.send(numbered_request(2));
  EXPECT_EQ(sent().outer.body, numbered_request(2));

  refuse_salt(old, 779);
  EXPECT_EQ(session_.server_salt(), 779);
  EXPECT_FALSE(session_.next_packet(now_).has_value());
}

}  // namespace
}  // namespace mtproto::session
