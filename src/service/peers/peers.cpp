#include "service/peers/peers.h"

#include <limits>
#include <string>

#include "mtproto/error.h"
#include "mtproto/utf8.h"
#include "service/peers/chat_id.h"

namespace service {

namespace tl = mtproto::tl;

namespace {

constexpr std::int64_t kChannelOffset = 1'000'000'000'000;
constexpr std::int64_t kMaxChat = 999'999'999'999;
constexpr std::int64_t kMaxChannel = std::numeric_limits<std::int64_t>::max() - kChannelOffset;

[[noreturn]] void refuse(const char* kind, std::int64_t id) {
  throw mtproto::Error("Telegram sent a peer ID that no typed chat ID can name: " +
                       std::string(kind) + " " + std::to_string(id));
}

std::int64_t marked_user(std::int64_t id) {
  if (id < 1) refuse("user", id);
  return id;
}

// A basic group past the chat range would come out as a channel, so it is refused instead.
std::int64_t marked_chat(std::int64_t id) {
  if (id < 1 || id > kMaxChat) refuse("chat", id);
  return -id;
}

std::int64_t marked_channel(std::int64_t id) {
  if (id < 1 || id > kMaxChannel) refuse("channel", id);
  return -(kChannelOffset + id);
}

models::ChatSummary summarize_user(const tl::User& object) {
  models::ChatSummary summary;
  summary.id = chat_id(marked_peer_id(object));
  summary.kind = "user";
  if (const auto* user = tl::as<tl::user>(&object)) {
    summary.name = mtproto::utf8::repair(user->first_name.value_or(""));
    const std::string last = mtproto::utf8::repair(user->last_name.value_or(""));
    if (!last.empty()) summary.name += " " + last;
    if (user->username) summary.username = mtproto::utf8::repair(*user->username);
  }
  return summary;
}

models::ChatSummary summarize_chat(const tl::Chat& object) {
  models::ChatSummary summary;
  summary.id = chat_id(marked_peer_id(object));
  summary.kind = "group";
  if (const auto* chat = tl::as<tl::chat>(&object)) {
    summary.name = mtproto::utf8::repair(chat->title);
  } else if (const auto* forbidden = tl::as<tl::chatForbidden>(&object)) {
    summary.name = mtproto::utf8::repair(forbidden->title);
  } else if (const auto* channel = tl::as<tl::channel>(&object)) {
    summary.name = mtproto::utf8::repair(channel->title);
    if (channel->broadcast) summary.kind = "channel";
    if (channel->username) summary.username = mtproto::utf8::repair(*channel->username);
  } else if (const auto* forbidden_channel = tl::as<tl::channelForbidden>(&object)) {
    summary.name = mtproto::utf8::repair(forbidden_channel->title);
    if (forbidden_channel->broadcast) summary.kind = "channel";
  } else {
    summary.name = "Unavailable chat";
  }
  return summary;
}

}  // namespace

std::int64_t marked_peer_id(const tl::Peer& peer) {
  switch (peer.tl_id()) {
    case tl::peerUser::kId:
      return marked_user(static_cast<const tl::peerUser&>(peer).user_id);
    case tl::peerChat::kId:
      return marked_chat(static_cast<const tl::peerChat&>(peer).chat_id);
    case tl::peerChannel::kId:
      return marked_channel(static_cast<const tl::peerChannel&>(peer).channel_id);
  }
  throw mtproto::Error("Telegram sent an unknown kind of peer");
}

std::int64_t marked_peer_id(const tl::User& object) {
  switch (object.tl_id()) {
    case tl::user::kId:
      return marked_user(static_cast<const tl::user&>(object).id);
    case tl::userEmpty::kId:
      return marked_user(static_cast<const tl::userEmpty&>(object).id);
  }
  throw mtproto::Error("Telegram sent an unknown kind of user");
}

std::int64_t marked_peer_id(const tl::Chat& object) {
  switch (object.tl_id()) {
    case tl::chatEmpty::kId:
      return marked_chat(static_cast<const tl::chatEmpty&>(object).id);
    case tl::chat::kId:
      return marked_chat(static_cast<const tl::chat&>(object).id);
    case tl::chatForbidden::kId:
      return marked_chat(static_cast<const tl::chatForbidden&>(object).id);
    case tl::channel::kId:
      return marked_channel(static_cast<const tl::channel&>(object).id);
    case tl::channelForbidden::kId:
      return marked_channel(static_cast<const tl::channelForbidden&>(object).id);
  }
  throw mtproto::Error("Telegram sent an unknown kind of chat");
}

std::int64_t marked_peer_id(const PeerObject& peer) {
  return std::visit([](const auto& object) { return marked_peer_id(*object); }, peer);
}

models::ChatSummary summarize_peer(const PeerObject& peer) {
  if (const auto* user = std::get_if<tl::Ptr<tl::User>>(&peer)) return summarize_user(**user);
  return summarize_chat(*std::get<tl::Ptr<tl::Chat>>(peer));
}

}  // namespace service
