#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <string>
#include <string_view>

#include "models/message_records.h"
#include "mtproto/net/client.h"
#include "mtproto/tl/api/MessageMedia.h"
#include "mtproto/tl/api/messages_Messages.h"
#include "service/media/asset_ref.h"
#include "service/peers/chat_access.h"

namespace service {

inline constexpr std::chrono::seconds kMediaLookupTimeout{45};

// An asset as its message holds it now.
struct CurrentAsset {
  models::MediaAsset asset;
  mtproto::tl::Ptr<mtproto::tl::MessageMedia> media;
};

// The asset of message `ref.message` in the answer to its lookup, checked against the token
// it was asked for: the message must still exist, belong to `ref.chat`, hold media that gives
// an asset, and that asset's token must be `asset_id` itself (a replaced photo or document
// gives another). Throws mtproto::Error naming what failed.
CurrentAsset current_asset(const mtproto::tl::messages_Messages& answer, const media::AssetRef& ref,
                           std::string_view asset_id);

// Looks the asset's message up (channels.getMessages for channels and supergroups,
// messages.getMessages otherwise), allowing the request `timeout`, and checks it as
// current_asset() does. Throws mtproto::Error.
asio::awaitable<CurrentAsset> look_up_asset(mtproto::net::Client client, ChatAccess access,
                                            media::AssetRef ref, std::string asset_id,
                                            std::chrono::steady_clock::duration timeout);

}  // namespace service
