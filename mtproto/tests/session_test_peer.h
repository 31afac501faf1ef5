#pragma once

// The server's end of an encrypted session for tests: it opens what the client sends
// (containers included) and seals server messages, written apart from the library's session.

#include <chrono>
#include <cstdint>
#include <vector>

#include "mtproto/session/session.h"
#include "mtproto/tl/core.h"
#include "mtproto/tl/reader.h"
#include "mtproto/tl/writer.h"
#include "session_test_codec.h"

namespace mtproto::session::testing {

struct ClientMessage {
  std::int64_t msg_id = 0;
  std::int32_t seqno = 0;
  Bytes body;
};

struct ClientPacket {
  std::int64_t salt = 0;
  std::int64_t session_id = 0;
  ClientMessage outer;
  std::vector<ClientMessage> messages;  // the container's messages, or the outer one alone
  bool container = false;
};

inline std::uint32_t constructor(ByteView body) {
  return static_cast<std::uint32_t>(get_le(body.data(), 4));
}

class TestPeer {
 public:
  using Clock = Session::Clock;

  explicit TestPeer(const crypto::AuthKey& key) : key_(key) {}

  ClientPacket open_packet(const Bytes& packet) const {
    const Opened opened = open(key_, packet, crypto::Direction::ClientToServer);
    if (!opened.msg_key_matches) throw std::runtime_error("client packet failed msg_key");
    ClientPacket out;
    out.salt = opened.message.salt;
    out.session_id = opened.message.session_id;
    out.outer = {opened.message.msg_id, opened.message.seqno, opened.message.body};
    if (constructor(out.outer.body) == tl::mt::msg_container::kId) {
      out.container = true;
      tl::Reader reader(out.outer.body);
      reader.read_u32();
      tl::mt::msg_container container;
      container.tl_read_fields(reader);
      for (auto& m : container.messages) out.messages.push_back({m.msg_id, m.seqno, m.body});
    } else {
      out.messages.push_back(out.outer);
    }
    return out;
  }

  // A server msg_id at `time` (Unix time), odd as server IDs are.
  std::int64_t msg_id_at(Clock::time_point time) {
    const auto since =
        std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    std::int64_t id = (static_cast<std::int64_t>(seconds.count()) << 32) | (++counter_ << 2) | 1;
    return id;
  }

  PacketBytes seal_message(const Session& session, std::int64_t msg_id, std::int32_t seqno,
                           ByteView body, std::int64_t salt = 0) const {
    TestMessage message;
    message.salt = salt;
    message.session_id = session.session_id();
    message.msg_id = msg_id;
    message.seqno = seqno;
    message.body.assign(body.begin(), body.end());
    const Bytes sealed = seal(key_, message, crypto::Direction::ServerToClient);
    return PacketBytes(sealed.begin(), sealed.end());
  }

 private:
  const crypto::AuthKey& key_;
  std::int64_t counter_ = 0;
};

inline Bytes rpc_result_body(std::int64_t req_msg_id, ByteView result) {
  tl::mt::rpc_result r;
  r.req_msg_id = req_msg_id;
  r.result.assign(result.begin(), result.end());
  tl::Writer writer;
  r.tl_write(writer);
  return writer.take();
}

struct InnerMessage {
  std::int64_t msg_id;
  std::int32_t seqno;
  Bytes body;
};

inline Bytes container_body(const std::vector<InnerMessage>& messages) {
  tl::mt::msg_container container;
  for (const auto& m : messages) container.messages.push_back({m.msg_id, m.seqno, m.body});
  tl::Writer writer;
  container.tl_write(writer);
  return writer.take();
}

}  // namespace mtproto::session::testing
