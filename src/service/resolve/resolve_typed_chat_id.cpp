#include <chrono>
#include <utility>

#include "mtproto/async/timeout.h"
#include "mtproto/error.h"
#include "mtproto/tl/api/InputChannel.h"
#include "mtproto/tl/api/InputUser.h"
#include "mtproto/tl/api/functions/channels_getChannels.h"
#include "mtproto/tl/api/functions/messages_getChats.h"
#include "mtproto/tl/api/functions/users_getUsers.h"
#include "mtproto/tl/api/messages_Chats.h"
#include "service/peers/chat_id.h"
#include "service/peers/peer_map.h"
#include "service/resolve/find_chat_access.h"
#include "service/resolve/resolve_chat.h"

namespace service {

namespace tl = mtproto::tl;

namespace {

constexpr std::chrono::seconds kChatLookupTimeout{45};

const std::vector<tl::Ptr<tl::Chat>>& chats_of(const tl::Ptr<tl::messages_Chats>& answer) {
  if (const auto* slice = tl::as<tl::messages_chatsSlice>(answer)) return slice->chats;
  return tl::as<tl::messages_chats>(answer)->chats;
}

// The users or chats Telegram answers for one chat, by the chat's kind.
asio::awaitable<PeerMap> look_up(mtproto::net::Client client, ChatAccess access) {
  switch (peer_kind(access.marked_id)) {
    case PeerKind::User: {
      tl::users_getUsers request;
      request.id.push_back(input_user(access));
      co_return PeerMap(co_await client.invoke(request), {});
    }
    case PeerKind::BasicGroup: {
      tl::messages_getChats request;
      request.id.push_back(bare_peer_id(access.marked_id));
      co_return PeerMap({}, chats_of(co_await client.invoke(request)));
    }
    case PeerKind::Channel:
      break;
  }
  tl::channels_getChannels request;
  request.id.push_back(input_channel(access));
  co_return PeerMap({}, chats_of(co_await client.invoke(request)));
}

}  // namespace

asio::awaitable<ResolvedChat> resolve_typed_chat_id(mtproto::net::Client client, std::string chat) {
  const ChatAccess access = co_await find_chat_access(client, std::move(chat));
  const PeerMap answer = co_await mtproto::async::with_timeout(
      look_up(client, access), kChatLookupTimeout, "Telegram chat lookup timed out");
  const PeerObject* peer = answer.find(access.marked_id);
  if (peer == nullptr) {
    throw mtproto::Error("Telegram omitted peer information for " + chat_id(access.marked_id));
  }
  co_return ResolvedChat{summarize_peer(*peer), access};
}

}  // namespace service
