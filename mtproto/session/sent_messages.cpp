#include "mtproto/session/sent_messages.h"

#include <iterator>
#include <utility>

namespace mtproto::session {

void SentMessages::record_packet(std::vector<Record> messages, std::int64_t container_msg_id) {
  Container container;
  for (Record& record : messages) {
    Entry entry{std::move(record.message), container_msg_id, 0};
    if (unconfirmed_kind(entry)) ++unconfirmed_;
    if (container_msg_id != 0) container.msg_ids.push_back(record.msg_id);
    entries_.emplace(record.msg_id, std::move(entry));
  }
  if (container_msg_id != 0) {
    const std::size_t carried = container.msg_ids.size();
    entries_.emplace(container_msg_id, Entry{std::move(container), 0, carried});
  }
}

const SentMessages::Message* SentMessages::find(std::int64_t msg_id) const {
  const auto it = entries_.find(msg_id);
  return it == entries_.end() ? nullptr : &it->second.message;
}

std::optional<SentMessages::Message> SentMessages::take(std::int64_t msg_id) {
  const auto it = entries_.find(msg_id);
  if (it == entries_.end()) return std::nullopt;
  Message message = std::move(it->second.message);
  erase(it);
  return message;
}

void SentMessages::forget(std::int64_t msg_id) {
  if (const auto it = entries_.find(msg_id); it != entries_.end()) erase(it);
}

void SentMessages::confirmed(std::int64_t msg_id) {
  const auto it = entries_.find(msg_id);
  if (it == entries_.end()) return;
  std::int64_t packet = it->second.container;
  if (packet == 0 && std::holds_alternative<Container>(it->second.message)) packet = msg_id;
  const auto outer = packet == 0 ? entries_.end() : entries_.find(packet);
  if (outer == entries_.end()) {
    if (unconfirmed_kind(it->second)) erase(it);
    return;
  }
  // A copy: forgetting the last messages it carried forgets the container too.
  const std::vector<std::int64_t> carried = std::get<Container>(outer->second.message).msg_ids;
  for (const std::int64_t inner : carried) {
    const auto found = entries_.find(inner);
    if (found != entries_.end() && unconfirmed_kind(found->second)) erase(found);
  }
}

void SentMessages::prune(std::int64_t newest_msg_id) {
  // msg_id / 2^32 is the message's Unix time in seconds.
  const std::int64_t cutoff =
      newest_msg_id - (static_cast<std::int64_t>(kUnconfirmedMemory.count()) << 32);
  auto it = entries_.begin();
  while (it != entries_.end() && (it->first < cutoff || unconfirmed_ > kMaxUnconfirmed)) {
    it = unconfirmed_kind(it->second) ? erase(it) : std::next(it);
  }
}

void SentMessages::clear() {
  entries_.clear();
  unconfirmed_ = 0;
}

bool SentMessages::unconfirmed_kind(const Entry& entry) {
  return std::holds_alternative<Acks>(entry.message) ||
         std::holds_alternative<Service>(entry.message);
}

SentMessages::Entries::iterator SentMessages::erase(Entries::iterator it) {
  if (unconfirmed_kind(it->second)) --unconfirmed_;
  const std::int64_t container = it->second.container;
  auto next = entries_.erase(it);
  if (container == 0) return next;
  const auto outer = entries_.find(container);
  if (outer == entries_.end() || --outer->second.remembered > 0) return next;
  if (outer == next) return entries_.erase(outer);
  entries_.erase(outer);
  return next;
}

}  // namespace mtproto::session
