#pragma once

#include <optional>
#include <string>

#include "mtproto/tl/api/MessageAction.h"
#include "mtproto/tl/api/MessageMedia.h"

// The `service_action` text of a message: what a service event did, or what kind of media a
// message holds when it has no file to download.
namespace service {

// The text of a service message's action. Titles of created or renamed chats are inserted as
// their first 256 characters; actions without a text of their own get a general one.
std::string action_text(const mtproto::tl::MessageAction& action);

// The description of a message's media: nothing for media that is a downloadable asset or
// empty, a short text for everything else (including kinds this program does not know).
std::optional<std::string> media_text(const mtproto::tl::MessageMedia& media);

}  // namespace service
