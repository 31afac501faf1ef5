#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "mtproto/bytes.h"

// The rows of the session database as plain values, one struct per table.
namespace mtproto::store {

inline constexpr std::size_t auth_key_size = 256;

// One data center: its addresses as socket-address text ("149.154.167.50:443",
// "[2001:b28:f23d:f001::a]:443"; see socket_address.h) and, once generated,
// its 256-byte authorization key.
struct DcOption {
  std::int32_t dc_id = 0;
  std::string ipv4;
  std::string ipv6;
  std::optional<Bytes> auth_key;

  friend bool operator==(const DcOption&, const DcOption&) = default;
};

// Bits of PeerInfo::subtype.
namespace subtype {
inline constexpr std::int64_t Self = 1;        // users: the signed-in account itself
inline constexpr std::int64_t Bot = 2;         // users
inline constexpr std::int64_t Supergroup = 4;  // channels
inline constexpr std::int64_t Broadcast = 8;   // channels
inline constexpr std::int64_t Gigagroup = Supergroup | Broadcast;
}  // namespace subtype

// Cached access information of a user, basic group or channel.
struct PeerInfo {
  // The marked ID: a user's ID as is, a basic group's negated, a channel's
  // plus 1000000000000, negated.
  std::int64_t peer_id = 0;
  // The access hash; 0 for basic groups; empty when none is known.
  std::optional<std::int64_t> hash;
  // Bits from `subtype`; empty when none applies.
  std::optional<std::int64_t> subtype;

  friend bool operator==(const PeerInfo&, const PeerInfo&) = default;
};

// Where a peer object came from. A `min` object carries an access hash that is
// only valid in the context of the message it came with, so it must never
// replace a usable one.
enum class PeerSource {
  Full,
  Min,
};

// The account's update sequence state.
struct UpdateState {
  std::int32_t pts = 0;
  std::int32_t qts = 0;
  std::int32_t date = 0;  // Unix seconds
  std::int32_t seq = 0;

  friend bool operator==(const UpdateState&, const UpdateState&) = default;
};

struct ChannelState {
  std::int64_t peer_id = 0;  // marked ID of the channel
  std::int32_t pts = 0;

  friend bool operator==(const ChannelState&, const ChannelState&) = default;
};

}  // namespace mtproto::store
