#include "service/listing/dialog_answers.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <unordered_set>
#include <utility>

#include "mtproto/error.h"
#include "service/listing/peer_cache.h"
#include "service/peers/chat_id.h"
#include "service/peers/peer_map.h"

namespace service {

namespace tl = mtproto::tl;

namespace {

template <class T>
void move_append(std::vector<T>& to, std::vector<T>& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// The date of a dialog's top message when the answer carries it: the same ID in the same chat.
// Empty messages do not count.
std::optional<std::int32_t> top_message_date(const DialogsAnswer& answer, std::int64_t chat,
                                             std::int32_t top_id) {
  for (const auto& object : answer.messages) {
    const tl::Ptr<tl::Peer>* peer = nullptr;
    std::int32_t id = 0;
    std::int32_t date = 0;
    if (const auto* message = tl::as<tl::message>(object)) {
      peer = &message->peer_id;
      id = message->id;
      date = message->date;
    } else if (const auto* service_message = tl::as<tl::messageService>(object)) {
      peer = &service_message->peer_id;
      id = service_message->id;
      date = service_message->date;
    }
    if (peer == nullptr || *peer == nullptr || id != top_id) continue;
    try {
      if (marked_peer_id(**peer) == chat) return date;
    } catch (const mtproto::Error&) {
      // A message of a chat no typed ID can name is no dialog's top message.
    }
  }
  return std::nullopt;
}

}  // namespace

void DialogsAnswer::append(DialogsAnswer other) {
  move_append(dialogs, other.dialogs);
  move_append(messages, other.messages);
  move_append(users, other.users);
  move_append(chats, other.chats);
}

SummarizedDialogs summarize_dialogs(mtproto::store::SessionStore& store,
                                    const DialogsAnswer& answer, const DialogOffset& offset,
                                    OffsetTracking tracking) {
  cache_peers(store, answer.users, answer.chats);
  const PeerMap peers(answer.users, answer.chats);
  const std::unordered_set<std::string> pinned(offset.pinned_ids.begin(), offset.pinned_ids.end());

  SummarizedDialogs result{{}, offset};
  for (const auto& object : answer.dialogs) {
    const auto* dialog = tl::as<tl::dialog>(object);
    if (dialog == nullptr) continue;  // the archive's own row in the main list
    const std::int64_t marked_id = marked_peer_id(*dialog->peer);
    std::string id = chat_id(marked_id);
    const PeerObject* peer = peers.find(marked_id);
    if (peer == nullptr) throw mtproto::Error("Telegram omitted peer information for " + id);
    const auto access = peer_access(store, *peer);
    if (!access) throw mtproto::Error("Telegram omitted chat access information");

    if (tracking == OffsetTracking::On) {
      result.offset.chat = id;
      result.offset.access_hash = access->access_hash;
      if (const auto date = top_message_date(answer, marked_id, dialog->top_message)) {
        result.offset.date = *date;
        result.offset.message = dialog->top_message;
      }
      if (pinned.contains(id)) continue;
    }
    models::ChatSummary summary = summarize_peer(*peer);
    summary.unread_count = dialog->unread_count;
    result.summaries.push_back(std::move(summary));
  }
  return result;
}

void dedup_chats(std::vector<models::ChatSummary>& chats) {
  std::unordered_set<std::string> seen;
  std::erase_if(chats,
                [&](const models::ChatSummary& chat) { return !seen.insert(chat.id).second; });
}

DialogOffset after_pinned(const DialogOffset& offset,
                          const std::vector<models::ChatSummary>& pinned) {
  DialogOffset next = offset;
  next.pinned_loaded = true;
  next.pinned_ids.clear();
  for (const auto& chat : pinned) next.pinned_ids.push_back(chat.id);
  return next;
}

}  // namespace service
