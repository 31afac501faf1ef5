#pragma once

#include <cstdint>
#include <vector>

#include "mtproto/async/channel.h"
#include "tui/app/types.h"

namespace tui {

// Raw bytes from the input thread, one chunk per read.
using InputChannel = mtproto::async::Channel<std::vector<std::uint8_t>>;
// The answers of the background tasks.
using ResponseChannel = mtproto::async::Channel<app::Response>;

}  // namespace tui
