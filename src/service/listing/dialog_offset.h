#pragma once

#include "mtproto/tl/api/InputPeer.h"
#include "service/tokens/cursors.h"

namespace service {

// Telegram's input peer for the offset's `chat`: the empty input peer without one. Throws
// mtproto::Error when `chat` is no valid typed chat ID, so a damaged cursor fails before
// anything is sent.
mtproto::tl::Ptr<mtproto::tl::InputPeer> input_peer(const DialogOffset& offset);

}  // namespace service
