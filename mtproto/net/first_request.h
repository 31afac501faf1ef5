#pragma once

#include "mtproto/bytes.h"
#include "mtproto/net/connection_params.h"

namespace mtproto::net {

// invokeWithLayer(layer, initConnection(params..., query)) around a serialized request:
// the first request of every connection tells Telegram our layer and who we are. The
// answer is the inner request's own.
Bytes wrap_first_request(const ConnectionParams& params, ByteView request);

}  // namespace mtproto::net
