#include "service/listing/dialog_offset.h"

#include "mtproto/error.h"
#include "service/peers/chat_access.h"
#include "service/peers/chat_id.h"

namespace service {

mtproto::tl::Ptr<mtproto::tl::InputPeer> input_peer(const DialogOffset& offset) {
  if (!offset.chat) return mtproto::tl::make<mtproto::tl::inputPeerEmpty>();
  const auto marked_id = parse_chat_id(*offset.chat);
  if (!marked_id) throw mtproto::Error("Invalid dialog cursor peer");
  return input_peer(ChatAccess{*marked_id, offset.access_hash});
}

}  // namespace service
