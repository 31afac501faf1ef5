#include "mtproto/session/session.h"

#include <algorithm>
#include <string>
#include <utility>

#include "mtproto/crypto/random.h"
#include "mtproto/session/envelope.h"
#include "mtproto/tl/core.h"
#include "mtproto/tl/mt/BadMsgNotification.h"
#include "mtproto/tl/mt/DestroySessionRes.h"
#include "mtproto/tl/mt/FutureSalts.h"
#include "mtproto/tl/mt/MsgDetailedInfo.h"
#include "mtproto/tl/mt/MsgResendReq.h"
#include "mtproto/tl/mt/MsgsAck.h"
#include "mtproto/tl/mt/MsgsAllInfo.h"
#include "mtproto/tl/mt/MsgsStateInfo.h"
#include "mtproto/tl/mt/MsgsStateReq.h"
#include "mtproto/tl/mt/NewSession.h"
#include "mtproto/tl/mt/Pong.h"
#include "mtproto/tl/mt/RpcError.h"
#include "mtproto/tl/mt/functions/ping_delay_disconnect.h"
#include "mtproto/tl/reader.h"
#include "mtproto/tl/writer.h"

namespace mtproto::session {

namespace {

namespace mt = tl::mt;

// A container holds at most 1020 messages; we also keep it well under a megabyte.
constexpr std::size_t kMaxContainerMessages = 1020;
constexpr std::size_t kMaxContainerBytes = 512 * 1024;
// msgs_ack carries at most 8192 IDs.
constexpr std::size_t kMaxAcksPerMessage = 8192;
// Server messages older or newer than this against the server's clock are replays or
// strays: dropped unread.
constexpr std::chrono::seconds kMaxMessageAge{300};
constexpr std::chrono::seconds kMaxMessageLead{30};
// Server msg_ids remembered for dropping repeats.
constexpr std::size_t kReceivedMemory = 4096;

// The encoded size of msgs_ack with `count` IDs: its constructor, the vector's and the count.
constexpr std::size_t msgs_ack_bytes(std::size_t count) { return 12 + 8 * count; }

std::uint32_t constructor_of(ByteView body) {
  if (body.size() < 4) throw Error("Telegram sent a message too short to hold an object");
  return tl::Reader(body).peek_u32();
}

// The object itself, inflated when it came as gzip_packed.
SharedBytes unpacked(const SharedBytes& boxed) {
  if (constructor_of(boxed.view()) == tl::kGzipPackedId) {
    return SharedBytes(mt::gzip_packed::unpack(boxed.view()));
  }
  return boxed;
}

// One message of a received container, inside the container's buffer.
struct ContainedMessage {
  std::int64_t msg_id = 0;
  std::int32_t seqno = 0;
  ByteView body;
};

// msg_container's messages, read without copying their bodies. Throws mtproto::Error
// when the container does not parse.
std::vector<ContainedMessage> read_container(ByteView body) {
  tl::Reader reader(body);
  reader.read_u32();
  tl::Reader::Nested nested(reader, mt::msg_container::kId);
  // A message is at least 20 bytes: msg_id, seqno, length and a constructor ID.
  auto messages = reader.read_bare_vector<ContainedMessage>(
      [](tl::Reader& r) {
        ContainedMessage m;
        m.msg_id = r.read_i64();
        m.seqno = r.read_i32();
        const std::int32_t size = r.read_i32();
        if (size < 0 || size % 4 != 0) r.fail("message body length " + std::to_string(size));
        m.body = r.read_raw(static_cast<std::size_t>(size));
        return m;
      },
      20);
  reader.expect_end();
  return messages;
}

std::int64_t random_session_id() {
  std::int64_t id = 0;
  while (id == 0) {
    const Bytes bytes = crypto::random_bytes(8);
    id = crypto::load_int64_le(bytes.data());
  }
  return id;
}

Error rpc_failure(const mt::rpc_error& error) {
  return Error(error.error_message + " (code " + std::to_string(error.error_code) + ")",
               RpcFailure{error.error_code, error.error_message});
}

}  // namespace

Session::Session(crypto::AuthKey auth_key, std::int64_t server_salt,
                 std::optional<std::chrono::nanoseconds> clock_offset)
    : auth_key_(std::move(auth_key)), session_id_(random_session_id()), server_salt_(server_salt) {
  if (clock_offset) {
    clock_.set_offset(*clock_offset);
    clock_synced_ = true;
  }
}

RequestId Session::send(Bytes request) {
  const RequestId id = next_request_++;
  requests_.emplace(id, Request{std::move(request), std::nullopt, true, {}});
  send_queue_.push_back(id);
  return id;
}

void Session::cancel(RequestId request) { forget_request(request); }

void Session::set_first_request_wrapper(std::function<Bytes(ByteView)> wrapper) {
  first_request_wrapper_ = std::move(wrapper);
}

void Session::ping(std::int64_t ping_id, std::int32_t disconnect_delay) {
  mt::ping_delay_disconnect request;
  request.ping_id = ping_id;
  request.disconnect_delay = disconnect_delay;
  service_queue_.push_back(tl::serialize(request));
}

Session::Outgoing Session::make_outgoing(Bytes body, bool content_related, Clock::time_point now) {
  Outgoing out;
  out.msg_id = clock_.next(now);
  out.seqno = seqno_.next(content_related ? SequenceCounter::Content::Related
                                          : SequenceCounter::Content::Service);
  out.body = std::move(body);
  return out;
}

std::optional<Bytes> Session::next_packet(Clock::time_point now) {
  std::vector<Outgoing> messages;
  std::vector<SentMessages::Record> records;  // what each message was, for notices naming it
  std::size_t total_bytes = 0;

  for (Bytes& body : service_queue_) {
    messages.push_back(make_outgoing(std::move(body), true, now));
    total_bytes += messages.back().body.size();
    records.push_back({messages.back().msg_id, SentMessages::Service{messages.back().body}});
  }
  service_queue_.clear();

  // One place, and its bytes, are kept for the acknowledgements.
  const std::size_t ack_count = std::min(pending_acks_.size(), kMaxAcksPerMessage);
  if (ack_count > 0) total_bytes += msgs_ack_bytes(ack_count);
  while (!send_queue_.empty() && messages.size() + 1 < kMaxContainerMessages) {
    const RequestId id = send_queue_.front();
    const auto it = requests_.find(id);
    if (it == requests_.end() || !it->second.queued) {
      send_queue_.pop_front();
      continue;
    }
    Request& request = it->second;
    if (connection_fresh_) {
      if (first_request_wrapper_ && !request.wrapped_body) {
        request.wrapped_body = first_request_wrapper_(request.body);
      }
      connection_fresh_ = false;
    }
    const Bytes& body = request.wrapped_body ? *request.wrapped_body : request.body;
    if (!messages.empty() && total_bytes + body.size() > kMaxContainerBytes) break;
    send_queue_.pop_front();
    request.queued = false;
    messages.push_back(make_outgoing(body, true, now));
    total_bytes += body.size();
    request.msg_ids.push_back(messages.back().msg_id);
    request_by_msg_id_[messages.back().msg_id] = id;
    records.push_back({messages.back().msg_id, SentMessages::Request{id}});
  }

  const bool acks_due =
      !pending_acks_.empty() && (!messages.empty() || pending_acks_.size() >= kMaxPendingAcks ||
                                 (oldest_pending_ack_ && now >= *oldest_pending_ack_ + kAckDelay));
  if (acks_due) {
    mt::msgs_ack ack;
    ack.msg_ids.assign(pending_acks_.begin(), pending_acks_.begin() + static_cast<long>(ack_count));
    pending_acks_.erase(pending_acks_.begin(),
                        pending_acks_.begin() + static_cast<long>(ack_count));
    if (pending_acks_.empty()) oldest_pending_ack_.reset();
    messages.push_back(make_outgoing(tl::serialize(ack), false, now));
    records.push_back({messages.back().msg_id, SentMessages::Acks{std::move(ack.msg_ids)}});
  }
  if (messages.empty()) return std::nullopt;

  Outgoing packet;
  std::int64_t container_msg_id = 0;
  if (messages.size() == 1) {
    packet = std::move(messages.front());
  } else {
    mt::msg_container container;
    for (Outgoing& message : messages) {
      container.messages.push_back(
          mt::message{message.msg_id, message.seqno, std::move(message.body)});
    }
    tl::Writer writer;
    container.tl_write(writer);
    // The container's msg_id comes after those of its messages, as it must.
    packet = make_outgoing(writer.take(), false, now);
    container_msg_id = packet.msg_id;
  }
  sent_.record_packet(std::move(records), container_msg_id);
  sent_.prune(packet.msg_id);
  return encrypt_message(auth_key_, {server_salt_, session_id_, packet.msg_id, packet.seqno},
                         packet.body, crypto::Direction::ClientToServer);
}

std::optional<Session::Clock::time_point> Session::wakeup_time() const {
  if (!oldest_pending_ack_) return std::nullopt;
  return *oldest_pending_ack_ + kAckDelay;
}

std::vector<Event> Session::on_packet(PacketBytes packet, Clock::time_point now) {
  std::vector<Event> events;
  try {
    auto buffer = std::make_shared<PacketBytes>(std::move(packet));
    const DecryptedMessage message =
        decrypt_message(auth_key_, *buffer, crypto::Direction::ServerToClient);
    if (message.header.session_id != session_id_) {
      throw Error("Encrypted message belongs to another session");
    }
    if (message.header.msg_id % 2 == 0) throw Error("Server message has an even msg_id");
    if (!clock_synced_) {
      // The message is authentic (its key and our random session ID): its time is the
      // server's.
      clock_.sync_to_server(message.header.msg_id, now);
      clock_synced_ = true;
    }
    // A notice that our clock is wrong is the one message read whatever its time says.
    const bool clock_notice =
        message.body.size() >= 4 && constructor_of(message.body) == mt::bad_msg_notification::kId;
    if (!clock_notice && !in_time_window(message.header.msg_id, now)) return events;
    handle_message(message.header.msg_id, message.header.seqno,
                   SharedBytes(std::move(buffer), message.body), now, events);
  } catch (...) {
    rethrow_with_context("Cannot read a packet from Telegram");
  }
  return events;
}

bool Session::in_time_window(std::int64_t msg_id, Clock::time_point now) const {
  const auto server_now =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()) +
      clock_.offset();
  // msg_id / 2^32 is the message's Unix time in seconds.
  const auto message_time = std::chrono::nanoseconds(
      static_cast<std::int64_t>(static_cast<double>(msg_id) / 4294967296.0 * 1e9));
  return message_time >= server_now - kMaxMessageAge &&
         message_time <= server_now + kMaxMessageLead;
}

bool Session::first_sighting(std::int64_t msg_id) {
  if (!received_.insert(msg_id).second) return false;
  if (received_.size() > kReceivedMemory) received_.erase(received_.begin());
  return true;
}

void Session::handle_message(std::int64_t msg_id, std::int32_t seqno, const SharedBytes& body,
                             Clock::time_point now, std::vector<Event>& events) {
  if (body.size() < 4 || constructor_of(body.view()) != mt::msg_container::kId) {
    handle_content(msg_id, seqno, body, now, events);
    return;
  }
  // A container that does not parse throws before anything of it takes effect.
  const std::vector<ContainedMessage> messages = read_container(body.view());
  if (!first_sighting(msg_id)) return;
  for (const ContainedMessage& inner : messages) {
    // Containers do not nest; such a message is dropped.
    if (inner.body.size() >= 4 && constructor_of(inner.body) == mt::msg_container::kId) continue;
    handle_content(inner.msg_id, inner.seqno, body.part(inner.body), now, events);
  }
}

void Session::handle_content(std::int64_t msg_id, std::int32_t seqno, const SharedBytes& body,
                             Clock::time_point now, std::vector<Event>& events) {
  // Content-related messages (odd seqno) are acknowledged, repeats too: a repeat means
  // our acknowledgement was lost.
  if (seqno % 2 != 0) {
    if (pending_acks_.empty()) oldest_pending_ack_ = now;
    pending_acks_.push_back(msg_id);
  }
  if (!first_sighting(msg_id)) return;
  try {
    handle_object(msg_id, body, now, events);
  } catch (const Error&) {
    // The message is authentic but unreadable. Dropping it keeps what the rest of the
    // packet did (answers already taken off the pending list) instead of losing it with
    // the packet; an unreadable answer already became a Failed event.
  }
}

void Session::handle_object(std::int64_t msg_id, const SharedBytes& body, Clock::time_point now,
                            std::vector<Event>& events) {
  switch (constructor_of(body.view())) {
    case mt::rpc_result::kId:
      handle_rpc_result(body, events);
      return;
    case mt::bad_server_salt::kId:
    case mt::bad_msg_notification::kId:
      handle_bad_msg(msg_id, body.view(), now, events);
      return;
    case mt::new_session_created::kId: {
      const auto notice = tl::decode<mt::NewSession>(body.view());
      const auto* created = tl::as<mt::new_session_created>(notice);
      server_salt_ = created->server_salt;
      // When the first message of the new session was a container, first_msg_id names
      // the container, whose id is above those of the messages it carried: they did
      // reach the new session and must not run twice.
      std::vector<std::int64_t> carried_by_first;
      if (const auto* first = sent_.find(created->first_msg_id)) {
        if (const auto* container = std::get_if<SentMessages::Container>(first)) {
          carried_by_first = container->msg_ids;
        }
      }
      // The server's new session never saw what we sent before first_msg_id: send the
      // unanswered requests among them again.
      for (auto& [id, request] : requests_) {
        if (request.queued || request.msg_ids.empty()) continue;
        const std::int64_t last = request.msg_ids.back();
        if (last < created->first_msg_id &&
            std::find(carried_by_first.begin(), carried_by_first.end(), last) ==
                carried_by_first.end()) {
          queue_request(id);
        }
      }
      return;
    }
    case mt::pong::kId: {
      // The answer to a ping sent as a request names it by msg_id.
      const auto pong = tl::decode<mt::Pong>(body.view());
      answer(tl::as<mt::pong>(pong)->msg_id, body, events);
      return;
    }
    case mt::future_salts::kId: {
      const auto salts = tl::decode<mt::FutureSalts>(body.view());
      answer(tl::as<mt::future_salts>(salts)->req_msg_id, body, events);
      return;
    }
    case mt::msg_detailed_info::kId:
    case mt::msg_new_detailed_info::kId: {
      // The server holds an answer we may not have acknowledged; acknowledge it so it is
      // not sent again.
      const auto info = tl::decode<mt::MsgDetailedInfo>(body.view());
      std::int64_t answer_msg_id = 0;
      if (const auto* detailed = tl::as<mt::msg_detailed_info>(info)) {
        answer_msg_id = detailed->answer_msg_id;
      } else {
        answer_msg_id = tl::as<mt::msg_new_detailed_info>(info)->answer_msg_id;
      }
      if (pending_acks_.empty()) oldest_pending_ack_ = now;
      pending_acks_.push_back(answer_msg_id);
      return;
    }
    case mt::msgs_ack::kId: {
      const auto ack = tl::decode<mt::MsgsAck>(body.view());
      for (const std::int64_t acked : tl::as<mt::msgs_ack>(ack)->msg_ids) sent_.confirmed(acked);
      return;
    }
    case mt::msgs_state_req::kId:
    case mt::msgs_state_info::kId:
    case mt::msgs_all_info::kId:
    case mt::msg_resend_req::kId:
    case mt::destroy_session_ok::kId:
    case mt::destroy_session_none::kId:
      return;
    case tl::kGzipPackedId:
      handle_object(msg_id, SharedBytes(mt::gzip_packed::unpack(body.view())), now, events);
      return;
    default:
      events.push_back(Update{body});
  }
}

void Session::handle_rpc_result(const SharedBytes& body, std::vector<Event>& events) {
  // rpc_result#f35c6d01 req_msg_id:long result:Object, the answer read in place.
  tl::Reader reader(body.view());
  reader.read_u32();
  const std::int64_t req_msg_id = reader.read_i64();
  sent_.confirmed(req_msg_id);
  const auto it = request_by_msg_id_.find(req_msg_id);
  if (it == request_by_msg_id_.end()) return;  // cancelled, or answered already
  const RequestId request = it->second;
  try {
    SharedBytes answer_body = unpacked(body.part(reader.rest()));
    if (constructor_of(answer_body.view()) == mt::rpc_error::kId) {
      const auto error = tl::decode<mt::RpcError>(answer_body.view());
      events.push_back(Failed{request, rpc_failure(*tl::as<mt::rpc_error>(error))});
    } else {
      events.push_back(Answered{request, std::move(answer_body)});
    }
  } catch (const Error& error) {
    events.push_back(Failed{request, error.with_context("Cannot read Telegram's answer")});
  }
  forget_request(request);
}

void Session::answer(std::int64_t msg_id, SharedBytes result, std::vector<Event>& events) {
  sent_.confirmed(msg_id);
  const auto it = request_by_msg_id_.find(msg_id);
  if (it == request_by_msg_id_.end()) return;
  const RequestId request = it->second;
  events.push_back(Answered{request, std::move(result)});
  forget_request(request);
}

void Session::handle_bad_msg(std::int64_t msg_id, ByteView body, Clock::time_point now,
                             std::vector<Event>& events) {
  const auto notice = tl::decode<mt::BadMsgNotification>(body);
  if (const auto* salt = tl::as<mt::bad_server_salt>(notice)) {
    server_salt_ = salt->new_server_salt;
    resend(salt->bad_msg_id);
    return;
  }
  const auto* bad = tl::as<mt::bad_msg_notification>(notice);
  switch (bad->error_code) {
    case 16:  // msg_id too low: our clock is behind the server's
      clock_.sync_to_server(msg_id, now);
      clock_synced_ = true;
      resend(bad->bad_msg_id);
      return;
    case 17:  // msg_id too high: going back in time takes a new session
      clock_.sync_to_server(msg_id, now);
      clock_synced_ = true;
      start_new_session();
      return;
    case 32:  // seqno too low or too high: a new session starts the count afresh
    case 33:
      start_new_session();
      return;
    default:
      fail_sent(bad->bad_msg_id,
                Error("Telegram refused the message (bad_msg_notification code " +
                      std::to_string(bad->error_code) + ")"),
                events);
  }
}

void Session::resend(std::int64_t msg_id) {
  // A message no longer remembered was answered or taken already: nothing to send again.
  std::optional<SentMessages::Message> sent = sent_.take(msg_id);
  if (!sent) return;
  if (auto* request = std::get_if<SentMessages::Request>(&*sent)) {
    request_by_msg_id_.erase(msg_id);
    if (requests_.contains(request->request)) queue_request(request->request);
  } else if (auto* acks = std::get_if<SentMessages::Acks>(&*sent)) {
    if (pending_acks_.empty()) oldest_pending_ack_ = Clock::time_point::min();
    pending_acks_.insert(pending_acks_.end(), acks->msg_ids.begin(), acks->msg_ids.end());
  } else if (auto* service = std::get_if<SentMessages::Service>(&*sent)) {
    service_queue_.push_back(std::move(service->body));
  } else {
    for (const std::int64_t inner : std::get<SentMessages::Container>(*sent).msg_ids) {
      resend(inner);
    }
  }
}

void Session::fail_sent(std::int64_t msg_id, const Error& error, std::vector<Event>& events) {
  std::optional<SentMessages::Message> sent = sent_.take(msg_id);
  if (!sent) return;
  if (auto* request = std::get_if<SentMessages::Request>(&*sent)) {
    if (requests_.contains(request->request)) {
      events.push_back(Failed{request->request, error});
      forget_request(request->request);
    }
  } else if (auto* container = std::get_if<SentMessages::Container>(&*sent)) {
    for (const std::int64_t inner : container->msg_ids) fail_sent(inner, error, events);
  }
}

void Session::queue_request(RequestId request) {
  Request& entry = requests_.at(request);
  if (entry.queued) return;
  entry.queued = true;
  send_queue_.push_back(request);
}

void Session::forget_request(RequestId request) {
  const auto it = requests_.find(request);
  if (it == requests_.end()) return;
  for (const std::int64_t msg_id : it->second.msg_ids) {
    request_by_msg_id_.erase(msg_id);
    sent_.forget(msg_id);
  }
  requests_.erase(it);
}

void Session::start_new_session() {
  session_id_ = random_session_id();
  seqno_.reset();
  const auto offset = clock_.offset();
  clock_ = MessageIdClock();
  clock_.set_offset(offset);
  // Nothing of the old session can be refused or acknowledged any more.
  sent_.clear();
  request_by_msg_id_.clear();
  pending_acks_.clear();
  oldest_pending_ack_.reset();
  service_queue_.clear();
  received_.clear();
  reset_for_new_connection();
}

void Session::reset_for_new_connection() {
  send_queue_.clear();
  for (auto& [id, request] : requests_) {
    request.queued = true;
    request.wrapped_body.reset();
    send_queue_.push_back(id);
  }
  service_queue_.clear();
  connection_fresh_ = true;
}

}  // namespace mtproto::session
