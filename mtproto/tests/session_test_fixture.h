#pragma once

// The encrypted session driven by tests: a session on a random key with a known salt and no
// clock offset, the test peer that opens what it sends and seals the server's messages, and the
// small bodies the tests pass around.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "mtproto/session/session.h"
#include "mtproto/tl/mt/MsgsAck.h"
#include "session_test_peer.h"

namespace mtproto::session::testing {

using namespace std::chrono_literals;
using Clock = Session::Clock;

inline constexpr std::int64_t kSalt = 0x0123456789ABCDEF;
inline const Clock::time_point kStart{1'700'000'000s};

inline Bytes request_body(std::uint8_t n) { return {0x11, 0x22, 0x33, 0x44, n, 0, 0, 0}; }
inline Bytes result_body(std::uint8_t n, std::size_t size = 8) {
  Bytes body(size, n);
  body[0] = 0x99, body[1] = 0x88, body[2] = 0x77, body[3] = 0x66;
  return body;
}
inline const Bytes kUpdate = {0x7e, 0xaf, 0x17, 0xe3};  // updatesTooLong

template <class T>
Bytes boxed(const T& object) {
  return tl::serialize(object);
}

inline std::vector<std::int64_t> acked_ids(const ClientPacket& packet) {
  std::vector<std::int64_t> ids;
  for (const auto& m : packet.messages) {
    if (constructor(m.body) == tl::mt::msgs_ack::kId) {
      const auto ack = tl::decode<tl::mt::MsgsAck>(m.body);
      const auto& list = tl::as<tl::mt::msgs_ack>(ack)->msg_ids;
      ids.insert(ids.end(), list.begin(), list.end());
    }
  }
  return ids;
}

class SessionTest : public ::testing::Test {
 protected:
  crypto::AuthKey key_ = random_auth_key();
  TestPeer peer_{key_};
  Clock::time_point now_ = kStart;
  Session session_{key_, kSalt, 0ns};

  ClientPacket sent() {
    const std::optional<Bytes> packet = session_.next_packet(now_);
    if (!packet) throw std::runtime_error("nothing sent");
    return peer_.open_packet(*packet);
  }

  // Delivers one server message (odd seqno: content-related) and returns the events.
  std::vector<Event> deliver(ByteView body, std::int32_t seqno = 1) {
    return deliver_at(peer_.msg_id_at(now_), body, seqno);
  }
  std::vector<Event> deliver_at(std::int64_t msg_id, ByteView body, std::int32_t seqno = 1) {
    return session_.on_packet(peer_.seal_message(session_, msg_id, seqno, body), now_);
  }
};

}  // namespace mtproto::session::testing
