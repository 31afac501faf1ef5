#include "service/peer_summary.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "auth/login_status.h"
#include "mtproto/error.h"
#include "mtproto/tl/api/Chat.h"
#include "mtproto/tl/api/User.h"
#include "service/chat_id.h"

namespace service {

namespace {

namespace tl = mtproto::tl;

constexpr std::int64_t kChannelOffset = 1'000'000'000'000;

// Raw IDs are positive; anything else from Telegram has no marked form (a negative user ID would
// otherwise pass for a basic group's marked ID).
std::int64_t checked_raw_id(std::int64_t id, std::int64_t max) {
  if (id < 1 || id > max) {
    throw mtproto::Error("Telegram sent a peer ID that no typed chat ID can name: " +
                         std::to_string(id));
  }
  return id;
}

std::int64_t marked_user(std::int64_t id) {
  return checked_raw_id(id, std::numeric_limits<std::int64_t>::max());
}

std::int64_t marked_basic_group(std::int64_t id) {
  return -checked_raw_id(id, std::numeric_limits<std::int64_t>::max());
}

std::int64_t marked_channel(std::int64_t id) {
  return -(kChannelOffset +
           checked_raw_id(id, std::numeric_limits<std::int64_t>::max() - kChannelOffset));
}

models::ChatSummary summary(std::int64_t marked_id, std::string name,
                            std::optional<std::string> username, const char* kind) {
  models::ChatSummary chat;
  chat.id = chat_id(marked_id);
  chat.name = std::move(name);
  chat.username = std::move(username);
  chat.kind = kind;
  return chat;
}

models::ChatSummary summarize_channel(std::int64_t id, bool broadcast, std::string title,
                                      std::optional<std::string> username) {
  return summary(marked_channel(id), std::move(title), std::move(username),
                 broadcast ? "channel" : "group");
}

}  // namespace

models::ChatSummary summarize_peer(const tl::User& user) {
  if (const auto* full = tl::as<tl::user>(&user)) {
    return summary(marked_user(full->id),
                   auth::display_name(full->first_name.value_or(""), full->last_name.value_or("")),
                   full->username, "user");
  }
  if (const auto* empty = tl::as<tl::userEmpty>(&user)) {
    return summary(marked_user(empty->id), "", std::nullopt, "user");
  }
  throw mtproto::Error("Telegram sent a user object of an unknown kind");
}

models::ChatSummary summarize_peer(const tl::Chat& chat) {
  switch (chat.tl_id()) {
    case tl::chat::kId: {
      const auto& group = static_cast<const tl::chat&>(chat);
      return summary(marked_basic_group(group.id), group.title, std::nullopt, "group");
    }
    case tl::chatEmpty::kId: {
      const auto& group = static_cast<const tl::chatEmpty&>(chat);
      return summary(marked_basic_group(group.id), "Unavailable chat", std::nullopt, "group");
    }
    case tl::chatForbidden::kId: {
      const auto& group = static_cast<const tl::chatForbidden&>(chat);
      return summary(marked_basic_group(group.id), group.title, std::nullopt, "group");
    }
    case tl::channel::kId: {
      const auto& channel = static_cast<const tl::channel&>(chat);
      return summarize_channel(channel.id, channel.broadcast, channel.title, channel.username);
    }
    case tl::channelForbidden::kId: {
      const auto& channel = static_cast<const tl::channelForbidden&>(chat);
      return summarize_channel(channel.id, channel.broadcast, channel.title, std::nullopt);
    }
    default:
      throw mtproto::Error("Telegram sent a chat object of an unknown kind");
  }
}

}  // namespace service
