#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "mtproto/bytes.h"

namespace mtproto::session {

// Names one request for its whole life, across every msg_id it is sent under.
using RequestId = std::uint64_t;

// What went out under each msg_id, kept only while a notice from the server may still name it
// (bad_server_salt, bad_msg_notification, new_session_created), so that a refused message can be
// sent again. Memory follows what is in flight, not how much was ever sent:
// - a request stays until its owner forgets it (answered, failed or cancelled);
// - acknowledgements and pings stay until the server shows it took the packet that carried them
//   (it answered or acknowledged a message of that packet, or answered the ping), or, when no
//   such sign comes, for kUnconfirmedMemory, at most kMaxUnconfirmed of them;
// - a container stays while any message it carried is remembered.
class SentMessages {
 public:
  struct Request {
    RequestId request = 0;
  };
  struct Acks {
    std::vector<std::int64_t> msg_ids;
  };
  struct Service {
    Bytes body;
  };
  struct Container {
    std::vector<std::int64_t> msg_ids;
  };
  using Message = std::variant<Request, Acks, Service, Container>;

  struct Record {
    std::int64_t msg_id = 0;
    Message message;
  };

  // A refusal comes at once, in answer to the packet; this long is ample for one to arrive.
  static constexpr std::chrono::seconds kUnconfirmedMemory{60};
  // A backstop for a flood of acknowledgements that nothing confirms.
  static constexpr std::size_t kMaxUnconfirmed = 4096;

  // Records one packet: the messages it carried, in a container named `container_msg_id` when
  // there are several (the container is recorded too).
  void record_packet(std::vector<Record> messages, std::int64_t container_msg_id);

  // The message sent under `msg_id`, or nullptr when it is not (or no longer) remembered.
  const Message* find(std::int64_t msg_id) const;
  // Takes the message out, for sending it again or failing what it carried.
  std::optional<Message> take(std::int64_t msg_id);
  void forget(std::int64_t msg_id);

  // The server answered or acknowledged the message sent under `msg_id`: the packet that
  // carried it was taken, so none of its acknowledgements and pings can be refused any more.
  void confirmed(std::int64_t msg_id);

  // Forgets unconfirmed acknowledgements and pings sent before `newest_msg_id` by more than
  // kUnconfirmedMemory, and the oldest of them past kMaxUnconfirmed.
  void prune(std::int64_t newest_msg_id);

  void clear();
  // Messages remembered, containers included.
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    Message message;
    std::int64_t container = 0;  // the container that carried it, if any
    std::size_t remembered = 0;  // of a container: the messages it carried still remembered
  };
  using Entries = std::map<std::int64_t, Entry>;

  static bool unconfirmed_kind(const Entry& entry);
  // Erases the entry, and its container once it carried nothing remembered; returns the
  // iterator past the erased entry.
  Entries::iterator erase(Entries::iterator it);

  Entries entries_;
  std::size_t unconfirmed_ = 0;  // acknowledgement and ping entries
};

}  // namespace mtproto::session
