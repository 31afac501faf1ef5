#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "models/message_records.h"
#include "mtproto/tl/api/MessageMedia.h"

namespace service::media {

// The downloadable asset of a message's media: a photo, a document or a sticker, with its
// `asset_id` naming (chat, message, photo or document). Nothing for media that cannot be
// downloaded (locations, polls, web pages, a photo or document that is gone, ...). `chat` is
// the typed chat ID of the chat that holds message `message_id`. Throws mtproto::Error only
// when the asset token cannot be made.
std::optional<models::MediaAsset> metadata(std::string_view chat, std::int32_t message_id,
                                           const mtproto::tl::MessageMedia& media);

}  // namespace service::media
