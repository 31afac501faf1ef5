#include "service/reading/history_walk.h"

#include <utility>

#include "mtproto/tl/api/Message.h"

namespace service {

namespace tl = mtproto::tl;

MessageFacts facts_of(const tl::Message& message) {
  if (const auto* plain = tl::as<tl::message>(&message)) {
    return {plain->id, plain->date, plain->out, false};
  }
  if (const auto* service = tl::as<tl::messageService>(&message)) {
    return {service->id, service->date, service->out, false};
  }
  return {static_cast<const tl::messageEmpty&>(message).id, 0, false, true};
}

HistoryWalk::HistoryWalk(WalkRules rules) : rules_(rules) {}

bool HistoryWalk::count_reached() const {
  return rules_.remaining_count && taken_ >= *rules_.remaining_count;
}

bool HistoryWalk::nothing_unread() const {
  return rules_.unread && (rules_.unread->unread_count == 0 ||
                           rules_.unread->top_message_id <= rules_.unread->read_inbox_max_id);
}

bool HistoryWalk::wants_message() {
  if (stopped_) return false;
  if (count_reached() || nothing_unread()) {
    stopped_ = true;
  } else if (inspected_ >= kMaxInspectedMessages) {
    stopped_ = true;
    complete_ = false;
  }
  return !stopped_;
}

HistoryWalk::Verdict HistoryWalk::inspect(const MessageFacts& message) {
  ++inspected_;
  if (message.placeholder) {
    // A deleted message has no date and no read state: it neither ends nor fills the page.
    if (message.id > 0) last_processed_ = message.id;
    return Verdict::Skip;
  }
  if (rules_.unread) {
    if (message.id <= rules_.unread->read_inbox_max_id) return stop(true);
    // Newer than the snapshot, or written by the user: not unread as of the first page.
    if (message.id > rules_.unread->top_message_id || message.outgoing) return pass(message.id);
  }
  if (message.date < rules_.window.since) return stop(true);
  if (message.date >= rules_.window.until) return pass(message.id);
  // The next call starts again with this message.
  if (taken_ >= rules_.capacity) return stop(false);
  ++taken_;
  last_processed_ = message.id;
  return Verdict::Take;
}

HistoryWalk::Verdict HistoryWalk::stop(bool complete) {
  stopped_ = true;
  complete_ = complete;
  return Verdict::Stop;
}

HistoryWalk::Verdict HistoryWalk::pass(std::int32_t id) {
  last_processed_ = id;
  return Verdict::Skip;
}

}  // namespace service
