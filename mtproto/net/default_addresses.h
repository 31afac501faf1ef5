#pragma once

#include <cstdint>
#include <optional>

#include "mtproto/store/records.h"

namespace mtproto::net {

// The data center the account is assumed to live on until Telegram says otherwise.
inline constexpr std::int32_t kDefaultHomeDc = 2;

// Telegram's published addresses of production data centers 1 to 5, for a session
// store that knows none yet (a first login). Without an authorization key.
std::optional<store::DcOption> default_dc_option(std::int32_t dc);

}  // namespace mtproto::net
