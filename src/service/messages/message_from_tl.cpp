#include "service/messages/message_from_tl.h"

#include <optional>
#include <string>
#include <utility>

#include "mtproto/error.h"
#include "mtproto/tl/api/MessageReplyHeader.h"
#include "mtproto/utf8.h"
#include "service/media/media_metadata.h"
#include "service/messages/action_texts.h"
#include "service/messages/timestamps.h"
#include "service/peers/chat_id.h"

namespace service {

namespace tl = mtproto::tl;

namespace {

std::optional<std::int64_t> private_chat_user(const tl::Ptr<tl::Peer>& peer) {
  if (tl::as<tl::peerUser>(peer) == nullptr) return std::nullopt;
  return marked_peer_id(*peer);
}

// Telegram leaves `from_id` out in private chats (the sender is then the chat's user, or the
// signed-in user for outgoing messages) and for channel posts and anonymous admins (no sender).
std::optional<std::int64_t> sender_id(const tl::Ptr<tl::Peer>& from_id,
                                      const tl::Ptr<tl::Peer>& peer_id, bool outgoing) {
  if (from_id != nullptr) return marked_peer_id(*from_id);
  const auto user = private_chat_user(peer_id);
  if (user && outgoing) return kSelfMarkedId;
  return user;
}

std::optional<models::SenderSummary> sender(std::optional<std::int64_t> marked_id,
                                            const PeerMap& peers) {
  if (!marked_id) return std::nullopt;
  models::SenderSummary summary;
  summary.id = chat_id(*marked_id);
  if (const PeerObject* peer = peers.find(*marked_id)) {
    models::ChatSummary chat = summarize_peer(*peer);
    summary.name = std::move(chat.name);
    summary.username = std::move(chat.username);
  }
  return summary;
}

// Only a reply to a message counts; a reply to a story has no message ID to point at.
std::optional<std::int32_t> reply_to_message_id(const tl::Ptr<tl::MessageReplyHeader>& header) {
  const auto* reply = tl::as<tl::messageReplyHeader>(header);
  if (reply == nullptr) return std::nullopt;
  return reply->reply_to_msg_id;
}

models::MessageRecord empty_record(const tl::messageEmpty& message, const PeerMap& peers) {
  models::MessageRecord record;
  record.id = message.id;
  record.sender = sender(private_chat_user(message.peer_id), peers);
  record.date = rfc3339_utc(0);
  return record;
}

models::MessageRecord plain_record(std::string_view chat, const tl::message& message,
                                   const PeerMap& peers) {
  models::MessageRecord record;
  record.id = message.id;
  record.sender = sender(sender_id(message.from_id, message.peer_id, message.out), peers);
  record.date = rfc3339_utc(message.date);
  record.outgoing = message.out;
  record.text = mtproto::utf8::repair(message.message);
  record.reply_to_message_id = reply_to_message_id(message.reply_to);
  if (message.edit_date) record.edited_at = rfc3339_utc(*message.edit_date);
  if (message.grouped_id) record.grouped_id = std::to_string(*message.grouped_id);
  if (message.media != nullptr) {
    if (auto asset = media::metadata(chat, message.id, *message.media)) {
      record.media.push_back(std::move(*asset));
    }
    record.service_action = media_text(*message.media);
  }
  return record;
}

models::MessageRecord service_record(const tl::messageService& message, const PeerMap& peers) {
  models::MessageRecord record;
  record.id = message.id;
  record.sender = sender(sender_id(message.from_id, message.peer_id, message.out), peers);
  record.date = rfc3339_utc(message.date);
  record.outgoing = message.out;
  record.reply_to_message_id = reply_to_message_id(message.reply_to);
  // A service message always names its action; a missing one reads as an unknown event.
  record.service_action = message.action != nullptr ? action_text(*message.action)
                                                    : std::string("Telegram service event");
  return record;
}

}  // namespace

models::MessageRecord message_record(std::string_view chat, const tl::Message& message,
                                     const PeerMap& peers) {
  switch (message.tl_id()) {
    case tl::message::kId:
      return plain_record(chat, static_cast<const tl::message&>(message), peers);
    case tl::messageService::kId:
      return service_record(static_cast<const tl::messageService&>(message), peers);
    case tl::messageEmpty::kId:
      return empty_record(static_cast<const tl::messageEmpty&>(message), peers);
  }
  throw mtproto::Error("Telegram sent an unknown kind of message");
}

}  // namespace service
