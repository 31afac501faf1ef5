#include "service/chat_state/read_support.h"

#include "mtproto/error.h"
#include "service/messages/message_from_tl.h"
#include "service/peers/chat_access.h"

namespace service {

namespace tl = mtproto::tl;

namespace {

constexpr const char* kTopicsUnsupported =
    "Reading forums, monoforums and topic bots is not supported yet: topic-specific read "
    "receipts are required";

// Whether a full record of the chat was found; throws for one whose receipts are per topic.
bool check_user(std::int64_t id, const std::vector<tl::Ptr<tl::User>>& users) {
  for (const auto& object : users) {
    const auto* user = tl::as<tl::user>(object);
    if (user == nullptr || user->id != id || user->min) continue;
    if (user->bot_forum_view) throw mtproto::Error(kTopicsUnsupported);
    return true;
  }
  return false;
}

bool check_channel(std::int64_t id, const std::vector<tl::Ptr<tl::Chat>>& chats) {
  for (const auto& object : chats) {
    const auto* channel = tl::as<tl::channel>(object);
    if (channel == nullptr || channel->id != id || channel->min) continue;
    if (channel->forum || channel->monoforum) throw mtproto::Error(kTopicsUnsupported);
    return true;
  }
  return false;
}

bool check_basic_group(std::int64_t id, const std::vector<tl::Ptr<tl::Chat>>& chats) {
  for (const auto& object : chats) {
    const auto* chat = tl::as<tl::chat>(object);
    if (chat != nullptr && chat->id == id) return true;
  }
  return false;
}

}  // namespace

void ensure_supported_read_peer(std::int64_t marked_id, const std::vector<tl::Ptr<tl::User>>& users,
                                const std::vector<tl::Ptr<tl::Chat>>& chats) {
  if (marked_id == kSelfMarkedId) {
    throw mtproto::Error("A concrete chat is required for a read receipt");
  }
  const std::int64_t id = bare_peer_id(marked_id);
  bool found = false;
  switch (peer_kind(marked_id)) {
    case PeerKind::User:
      found = check_user(id, users);
      break;
    case PeerKind::BasicGroup:
      found = check_basic_group(id, chats);
      break;
    case PeerKind::Channel:
      found = check_channel(id, chats);
      break;
  }
  if (!found) {
    throw mtproto::Error(
        "Cannot verify chat read-receipt support; Telegram did not return full chat metadata");
  }
}

}  // namespace service
