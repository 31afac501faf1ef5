#pragma once

#include <chrono>
#include <cstdint>

// The time rules of the QR login that need no connection.
namespace auth {

inline constexpr std::uint64_t kMinLoginTimeoutSeconds = 1;
inline constexpr std::uint64_t kMaxLoginTimeoutSeconds = 3600;

// Throws mtproto::Error "QR login timeout must be between 1 and 3600 seconds" outside 1..=3600.
void check_login_timeout(std::uint64_t seconds);

// How long one QR code stays up before the next export: until the token expires, counted in
// whole seconds from `now_unix`, but at least 1 s (an expired token is not asked for again in
// a busy loop) and at most 60 s (a code is refreshed at least once a minute).
std::chrono::seconds qr_token_wait(std::int32_t expires_unix, std::int64_t now_unix);

}  // namespace auth
