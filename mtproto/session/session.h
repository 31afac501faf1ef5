#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <variant>
#include <vector>

#include "mtproto/bytes.h"
#include "mtproto/crypto/auth_key.h"
#include "mtproto/error.h"
#include "mtproto/session/message_ids.h"
#include "mtproto/session/sent_messages.h"

namespace mtproto::session {

// The answer of a request: the rpc_result's body (one boxed object), inflated when it
// came as gzip_packed. It shares the received packet's buffer.
struct Answered {
  RequestId request = 0;
  SharedBytes result;
};

// A request that failed: an rpc_error (its code and name kept in error.rpc()), or a
// bad_msg_notification that leaves no way to send it correctly.
struct Failed {
  RequestId request = 0;
  Error error;
};

// A message from the server that answers no request (updates), one boxed object,
// inflated when it came as gzip_packed.
struct Update {
  SharedBytes body;
};

using Event = std::variant<Answered, Failed, Update>;

// The encrypted MTProto 2.0 session of one connection to one data center, without I/O.
// It owns the auth key, session ID, server salt, message ID clock, sequence numbers and
// the requests not answered yet. The driver writes what next_packet gives until it gives
// nothing, feeds every received packet to on_packet, and calls next_packet again after
// on_packet and at wakeup_time. Service messages (salts, clock and sequence repairs,
// acknowledgements, session notices, pongs) are handled inside. One owner drives it (for
// example the connection's strand); it has no locks.
class Session {
 public:
  using Clock = MessageIdClock::Clock;
  // Received content-related messages wait this long for a request to carry their
  // acknowledgement before one is sent on its own.
  static constexpr std::chrono::seconds kAckDelay{5};
  // Or until this many are waiting.
  static constexpr std::size_t kMaxPendingAcks = 16;

  // `clock_offset` is the server's clock minus ours when known (from the key exchange);
  // without it the first message received sets the clock.
  Session(crypto::AuthKey auth_key, std::int64_t server_salt,
          std::optional<std::chrono::nanoseconds> clock_offset = std::nullopt);

  // Queues a serialized request (a boxed TL method). It goes out with the next packet.
  RequestId send(Bytes request);
  // Forgets a request: nothing will be reported for it (an answer that still comes is
  // acknowledged and dropped).
  void cancel(RequestId request);

  // Applied to the first request sent on each connection (and in each new session), for
  // example to wrap it in invokeWithLayer(initConnection(...)). The answer is the wrapped
  // request's own, so nothing else changes for the caller.
  void set_first_request_wrapper(std::function<Bytes(ByteView)> wrapper);

  // Queues ping_delay_disconnect: the server closes the connection after
  // `disconnect_delay` seconds unless another ping comes first.
  void ping(std::int64_t ping_id, std::int32_t disconnect_delay);

  // The next packet to write, or nothing when nothing is due. Several waiting messages
  // and the acknowledgements go into one msg_container.
  std::optional<Bytes> next_packet(Clock::time_point now = Clock::now());
  // When next_packet has something to send without any new input (delayed
  // acknowledgements), if ever.
  std::optional<Clock::time_point> wakeup_time() const;

  // Takes one received packet and decrypts it in place. Throws mtproto::Error when the packet was
  // not made for this session (wrong key or session, failed integrity check, even msg_id, a
  // container that does not parse): the connection is then not to be trusted. Stale and repeated
  // messages are dropped, and so is an authentic message that cannot be read.
  std::vector<Event> on_packet(PacketBytes packet, Clock::time_point now = Clock::now());

  // After a reconnect: every request not answered yet is sent again (under a new
  // msg_id, with the same RequestId), and the next first request is wrapped again.
  void reset_for_new_connection();

  std::int64_t session_id() const { return session_id_; }
  std::int64_t server_salt() const { return server_salt_; }
  const MessageIdClock& clock() const { return clock_; }
  // Requests sent or queued and not answered, failed or cancelled yet.
  std::size_t pending_requests() const { return requests_.size(); }
  // Sent messages remembered for notices that may still name them, containers included.
  std::size_t remembered_messages() const { return sent_.size(); }

 private:
  struct Request {
    Bytes body;
    std::optional<Bytes> wrapped_body;  // when it was the first of its connection
    bool queued = true;
    std::vector<std::int64_t> msg_ids;  // every msg_id it went out under
  };
  struct Outgoing {
    std::int64_t msg_id = 0;
    std::int32_t seqno = 0;
    Bytes body;
  };

  void handle_message(std::int64_t msg_id, std::int32_t seqno, const SharedBytes& body,
                      Clock::time_point now, std::vector<Event>& events);
  void handle_content(std::int64_t msg_id, std::int32_t seqno, const SharedBytes& body,
                      Clock::time_point now, std::vector<Event>& events);
  void handle_object(std::int64_t msg_id, const SharedBytes& body, Clock::time_point now,
                     std::vector<Event>& events);
  void handle_rpc_result(const SharedBytes& body, std::vector<Event>& events);
  void handle_bad_msg(std::int64_t msg_id, ByteView body, Clock::time_point now,
                      std::vector<Event>& events);
  void answer(std::int64_t msg_id, SharedBytes result, std::vector<Event>& events);
  bool first_sighting(std::int64_t msg_id);
  bool in_time_window(std::int64_t msg_id, Clock::time_point now) const;

  void resend(std::int64_t msg_id);
  void fail_sent(std::int64_t msg_id, const Error& error, std::vector<Event>& events);
  void queue_request(RequestId request);
  void forget_request(RequestId request);
  void start_new_session();
  Outgoing make_outgoing(Bytes body, bool content_related, Clock::time_point now);

  crypto::AuthKey auth_key_;
  std::int64_t session_id_ = 0;
  std::int64_t server_salt_ = 0;
  MessageIdClock clock_;
  bool clock_synced_ = false;
  SequenceCounter seqno_;

  RequestId next_request_ = 1;
  std::map<RequestId, Request> requests_;
  std::deque<RequestId> send_queue_;
  std::vector<Bytes> service_queue_;  // content-related service requests (pings)
  SentMessages sent_;
  std::unordered_map<std::int64_t, RequestId> request_by_msg_id_;

  std::vector<std::int64_t> pending_acks_;
  std::optional<Clock::time_point> oldest_pending_ack_;
  std::set<std::int64_t> received_;  // recent server msg_ids, for dropping repeats

  std::function<Bytes(ByteView)> first_request_wrapper_;
  bool connection_fresh_ = true;
};

}  // namespace mtproto::session
