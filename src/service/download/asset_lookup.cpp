#include "service/download/asset_lookup.h"

#include <chrono>
#include <vector>

#include "mtproto/async/timeout.h"
#include "mtproto/error.h"
#include "mtproto/tl/api/InputMessage.h"
#include "mtproto/tl/api/Message.h"
#include "mtproto/tl/api/functions/channels_getMessages.h"
#include "mtproto/tl/api/functions/messages_getMessages.h"
#include "service/media/media_metadata.h"
#include "service/peers/chat_id.h"
#include "service/peers/peers.h"

namespace service {

namespace tl = mtproto::tl;

namespace {

const std::vector<tl::Ptr<tl::Message>>* messages_of(const tl::messages_Messages& answer) {
  if (const auto* all = tl::as<tl::messages_messages>(&answer)) return &all->messages;
  if (const auto* slice = tl::as<tl::messages_messagesSlice>(&answer)) return &slice->messages;
  if (const auto* channel = tl::as<tl::messages_channelMessages>(&answer)) {
    return &channel->messages;
  }
  return nullptr;
}

// The message or service message with `id`; placeholders of deleted messages are not.
const tl::Message* find_message(const tl::messages_Messages& answer, std::int32_t id) {
  const auto* messages = messages_of(answer);
  if (messages == nullptr) return nullptr;
  for (const auto& message : *messages) {
    if (const auto* plain = tl::as<tl::message>(message); plain != nullptr && plain->id == id) {
      return plain;
    }
    if (const auto* service = tl::as<tl::messageService>(message);
        service != nullptr && service->id == id) {
      return service;
    }
  }
  return nullptr;
}

const tl::Ptr<tl::Peer>& peer_of(const tl::Message& message) {
  if (const auto* plain = tl::as<tl::message>(&message)) return plain->peer_id;
  return tl::as<tl::messageService>(&message)->peer_id;
}

tl::Ptr<tl::MessageMedia> media_of(const tl::Message& message) {
  if (const auto* plain = tl::as<tl::message>(&message)) return plain->media;
  return nullptr;
}

asio::awaitable<tl::Ptr<tl::messages_Messages>> request_message(mtproto::net::Client client,
                                                                ChatAccess access,
                                                                std::int32_t id) {
  auto input = tl::make<tl::inputMessageID>();
  input->id = id;
  if (peer_kind(access.marked_id) == PeerKind::Channel) {
    tl::channels_getMessages request;
    request.channel = input_channel(access);
    request.id.push_back(std::move(input));
    co_return co_await client.invoke(request);
  }
  tl::messages_getMessages request;
  request.id.push_back(std::move(input));
  co_return co_await client.invoke(request);
}

}  // namespace

CurrentAsset current_asset(const tl::messages_Messages& answer, const media::AssetRef& ref,
                           std::string_view asset_id) {
  const tl::Message* message = find_message(answer, ref.message);
  const tl::Ptr<tl::Peer>* peer = message == nullptr ? nullptr : &peer_of(*message);
  if (peer == nullptr || *peer == nullptr) {
    throw mtproto::Error("Asset message was deleted or is no longer accessible");
  }
  if (chat_id(marked_peer_id(**peer)) != ref.chat) {
    throw mtproto::Error("Asset message does not belong to this chat");
  }
  tl::Ptr<tl::MessageMedia> media = media_of(*message);
  if (media == nullptr) throw mtproto::Error("Message no longer contains media");
  std::optional<models::MediaAsset> asset = media::metadata(ref.chat, ref.message, *media);
  if (!asset) throw mtproto::Error("This media is not downloadable");
  if (asset->asset_id != asset_id) {
    throw mtproto::Error("Message media changed; read the chat again for its new asset_id");
  }
  return CurrentAsset{std::move(*asset), std::move(media)};
}

asio::awaitable<CurrentAsset> look_up_asset(mtproto::net::Client client, ChatAccess access,
                                            media::AssetRef ref, std::string asset_id,
                                            std::chrono::steady_clock::duration timeout) {
  const auto answer =
      co_await mtproto::async::with_timeout(request_message(std::move(client), access, ref.message),
                                            timeout, "Telegram media lookup timed out");
  co_return current_asset(*answer, ref, asset_id);
}

}  // namespace service
