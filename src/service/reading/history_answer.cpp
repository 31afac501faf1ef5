// The parts of the history iterator that need no Telegram: reading an answer and moving the
// offset past what it delivered.
#include <memory>
#include <vector>

#include "mtproto/error.h"
#include "service/reading/history_iterator.h"
#include "service/reading/history_walk.h"

namespace service {

namespace tl = mtproto::tl;

namespace {

HistoryBatch batch_of(const std::vector<tl::Ptr<tl::Message>>& messages,
                      const std::vector<tl::Ptr<tl::User>>& users,
                      const std::vector<tl::Ptr<tl::Chat>>& chats, bool last) {
  HistoryBatch batch;
  const auto peers = std::make_shared<const PeerMap>(users, chats);
  for (const auto& message : messages) batch.messages.push_back({message, peers});
  batch.last = last || batch.messages.empty();
  return batch;
}

}  // namespace

void HistoryOffset::advance(const tl::Message& delivered) {
  const MessageFacts facts = facts_of(delivered);
  if (facts.id > 0) {
    id = facts.id;
    date = static_cast<std::int32_t>(facts.date);
    add = 0;
  } else {
    ++add;
  }
}

HistoryBatch read_history_answer(const tl::messages_Messages& answer, std::size_t asked) {
  if (const auto* whole = tl::as<tl::messages_messages>(&answer)) {
    return batch_of(whole->messages, whole->users, whole->chats, true);
  }
  if (const auto* slice = tl::as<tl::messages_messagesSlice>(&answer)) {
    return batch_of(slice->messages, slice->users, slice->chats, slice->messages.size() < asked);
  }
  if (const auto* channel = tl::as<tl::messages_channelMessages>(&answer)) {
    return batch_of(channel->messages, channel->users, channel->chats,
                    channel->messages.size() < asked);
  }
  throw mtproto::Error("Telegram sent an unexpected message history answer");
}

}  // namespace service
