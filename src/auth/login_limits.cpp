#include "auth/login_limits.h"

#include <algorithm>

#include "mtproto/error.h"

namespace auth {

void check_login_timeout(std::uint64_t seconds) {
  if (seconds < kMinLoginTimeoutSeconds || seconds > kMaxLoginTimeoutSeconds) {
    throw mtproto::Error("QR login timeout must be between 1 and 3600 seconds");
  }
}

std::chrono::seconds qr_token_wait(std::int32_t expires_unix, std::int64_t now_unix) {
  const std::int64_t left = static_cast<std::int64_t>(expires_unix) - now_unix;
  return std::chrono::seconds(std::clamp<std::int64_t>(left, 1, 60));
}

}  // namespace auth
