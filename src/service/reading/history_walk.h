#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "models/message_records.h"
#include "service/reading/dates.h"

namespace mtproto::tl {
struct Message;
}

// The selection of one page from a chat's history, newest first, apart from where the messages
// come from: the caller hands the walk one message at a time and makes a record of each one it
// takes.
namespace service {

// A call inspects at most this many messages, whatever it selects.
inline constexpr std::size_t kMaxInspectedMessages = 1000;

// What the walk looks at in a message.
struct MessageFacts {
  std::int32_t id = 0;
  std::int64_t date = 0;  // Unix seconds
  bool outgoing = false;
  // A deleted message's placeholder (`messageEmpty`): no date, never selected.
  bool placeholder = false;
};

MessageFacts facts_of(const mtproto::tl::Message& message);

// The selection of one call.
struct WalkRules {
  DateWindow window;
  // With a count: how many messages the read may still return, across pages.
  std::optional<std::uint64_t> remaining_count;
  // In an unread read: the read state captured by its first page.
  std::optional<models::UnreadSnapshot> unread;
  // The most messages this page holds: the page size, or the remaining count when smaller.
  std::uint64_t capacity = 0;
};

class HistoryWalk {
 public:
  enum class Verdict {
    Take,  // the message joins the page
    Skip,  // passed over; the walk goes on
    Stop,  // the walk has ended; the message is not on the page
  };

  explicit HistoryWalk(WalkRules rules);

  // Whether the walk needs another message. False once it has stopped: the count is reached,
  // an unread read has nothing unread, or 1000 messages were inspected in this call (more to
  // come).
  bool wants_message();

  // Judges the next older message. A placeholder is inspected and, with a positive ID, marks
  // the place, but is never taken and never ends the walk.
  Verdict inspect(const MessageFacts& message);

  // Telegram has no older messages.
  void history_ended() { stopped_ = true; }

  // False when the page stopped with more to come.
  bool complete() const { return complete_; }
  // The ID of the last message taken or skipped; a continuation resumes after it.
  std::optional<std::int32_t> last_processed() const { return last_processed_; }
  std::size_t taken() const { return taken_; }
  std::size_t inspected() const { return inspected_; }
  const WalkRules& rules() const { return rules_; }

 private:
  bool count_reached() const;
  bool nothing_unread() const;
  Verdict stop(bool complete);
  Verdict pass(std::int32_t id);

  WalkRules rules_;
  std::size_t taken_ = 0;
  std::size_t inspected_ = 0;
  std::optional<std::int32_t> last_processed_;
  bool complete_ = true;
  bool stopped_ = false;
};

}  // namespace service
