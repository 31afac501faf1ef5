#include "mtproto/error.h"
#include "mtproto/tl/api/InputPeer.h"
#include "service/chat_id.h"
#include "service/cursors.h"
#include "service/peers/chat_access.h"

namespace service {

mtproto::tl::Ptr<mtproto::tl::InputPeer> DialogOffset::input_peer() const {
  if (!chat) return mtproto::tl::make<mtproto::tl::inputPeerEmpty>();
  const auto marked_id = parse_chat_id(*chat);
  if (!marked_id) throw mtproto::Error("Invalid dialog cursor peer");
  return service::input_peer(ChatAccess{*marked_id, access_hash});
}

}  // namespace service
