#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "mtproto/error.h"

// How the pool reacts to the RPC errors that ask the client to act rather than
// to give up: the data-center moves and the flood waits.
namespace mtproto::net {

// PHONE_MIGRATE_X, USER_MIGRATE_X, NETWORK_MIGRATE_X: the account lives on DC X
// from now on; the home data center moves there once DC X has answered.
struct MoveHome {
  std::int32_t dc = 0;
};

// FILE_MIGRATE_X: only this request belongs on DC X.
struct RerouteRequest {
  std::int32_t dc = 0;
};

// FLOOD_WAIT_X: the request may be repeated after X seconds.
struct WaitAndRetry {
  std::chrono::seconds delay{0};
};

using RpcReaction = std::variant<std::monostate, MoveHome, RerouteRequest, WaitAndRetry>;

// The reaction to an RPC error; monostate when the error goes to the caller.
RpcReaction react_to(const RpcFailure& failure);

}  // namespace mtproto::net
