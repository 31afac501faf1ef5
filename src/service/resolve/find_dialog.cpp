#include "service/resolve/find_dialog.h"

#include "mtproto/tl/api/Peer.h"
#include "service/peers/chat_access.h"

namespace service {

namespace tl = mtproto::tl;

namespace {

bool names(const tl::Peer& peer, std::int64_t marked_id) {
  const std::int64_t id = bare_peer_id(marked_id);
  switch (peer_kind(marked_id)) {
    case PeerKind::User: {
      const auto* user = tl::as<tl::peerUser>(&peer);
      return user != nullptr && user->user_id == id;
    }
    case PeerKind::BasicGroup: {
      const auto* chat = tl::as<tl::peerChat>(&peer);
      return chat != nullptr && chat->chat_id == id;
    }
    case PeerKind::Channel:
      break;
  }
  const auto* channel = tl::as<tl::peerChannel>(&peer);
  return channel != nullptr && channel->channel_id == id;
}

}  // namespace

const tl::dialog* find_dialog(const std::vector<tl::Ptr<tl::Dialog>>& dialogs,
                              std::int64_t marked_id) {
  for (const auto& object : dialogs) {
    const auto* dialog = tl::as<tl::dialog>(object);
    if (dialog != nullptr && names(*dialog->peer, marked_id)) return dialog;
  }
  return nullptr;
}

}  // namespace service
