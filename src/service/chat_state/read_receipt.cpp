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

asio::awaitable<ReadReceiptAnswer> deliver_read_receipt(mtproto::net::Client client,
                                                        ReadHistoryRequest request) {
  if (const auto* channel = std::get_if<tl::channels_readHistory>(&request)) {
    co_return ReadReceiptAnswer(std::in_place_index<1>, co_await client.invoke(*channel));
  }
  co_return ReadReceiptAnswer(std::in_place_index<0>,
                              co_await client.invoke(std::get<tl::messages_readHistory>(request)));
}

void judge_read_receipt(const ReadReceiptAnswer& answer) {
  if (const bool* confirmed = std::get_if<1>(&answer)) {
    if (!*confirmed) throw mtproto::Error("Telegram did not confirm the channel read receipt");
    return;
  }
  if (tl::as<tl::messages_affectedMessages>(std::get<0>(answer)) == nullptr) {
    throw mtproto::Error("Telegram sent an unexpected read-receipt answer");
  }
}

asio::awaitable<void> send_read_receipt(mtproto::net::Client client, ReadHistoryRequest request) {
  judge_read_receipt(co_await deliver_read_receipt(std::move(client), std::move(request)));
}

}  // namespace service
