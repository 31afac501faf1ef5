#include "service/chat_state/read_receipt.h"

#include <utility>

#include "mtproto/error.h"
#include "mtproto/tl/api/InputChannel.h"
#include "mtproto/tl/api/InputPeer.h"
#include "mtproto/tl/api/messages_AffectedMessages.h"
#include "service/peers/chat_access.h"

namespace service {

namespace tl = mtproto::tl;

ReadHistoryRequest read_history_request(std::int64_t marked_id, std::int64_t access_hash,
                                        std::int32_t max_id) {
  if (max_id <= 0) throw mtproto::Error("A read receipt requires a positive message ID");
  const ChatAccess access{marked_id, access_hash};
  if (peer_kind(marked_id) == PeerKind::Channel) {
    tl::channels_readHistory request;
    request.channel = input_channel(access);
    request.max_id = max_id;
    return request;
  }
  tl::messages_readHistory request;
  request.peer = input_peer(access);
  request.max_id = max_id;
  return request;
}

asio::awaitable<void> send_read_receipt(mtproto::net::Client client, ReadHistoryRequest request) {
  if (const auto* channel = std::get_if<tl::channels_readHistory>(&request)) {
    if (!co_await client.invoke(*channel)) {
      throw mtproto::Error("Telegram did not confirm the channel read receipt");
    }
    co_return;
  }
  const auto answer = co_await client.invoke(std::get<tl::messages_readHistory>(request));
  if (tl::as<tl::messages_affectedMessages>(answer) == nullptr) {
    throw mtproto::Error("Telegram sent an unexpected read-receipt answer");
  }
}

}  // namespace service
