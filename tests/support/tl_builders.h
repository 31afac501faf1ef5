#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "mtproto/tl/api/Chat.h"
#include "mtproto/tl/api/Peer.h"
#include "mtproto/tl/api/User.h"

// TL objects as Telegram sends them, with the fields a test names and every other field at its
// default.
namespace test_support {

mtproto::tl::Ptr<mtproto::tl::Peer> peer_user(std::int64_t id);
mtproto::tl::Ptr<mtproto::tl::Peer> peer_chat(std::int64_t id);
mtproto::tl::Ptr<mtproto::tl::Peer> peer_channel(std::int64_t id);

mtproto::tl::Ptr<mtproto::tl::User> user(std::int64_t id, std::optional<std::string> first,
                                         std::optional<std::string> last = std::nullopt,
                                         std::optional<std::string> username = std::nullopt);

// A channel: a broadcast channel, or else a supergroup.
mtproto::tl::Ptr<mtproto::tl::Chat> channel(std::int64_t id, std::string title,
                                            std::optional<std::string> username, bool broadcast);

mtproto::tl::Ptr<mtproto::tl::Chat> basic_group(std::int64_t id, std::string title);

}  // namespace test_support
