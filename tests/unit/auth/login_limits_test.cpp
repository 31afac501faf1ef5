#include "auth/login_limits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <tuple>
#include <vector>

#include "mtproto/error.h"

namespace auth {
namespace {

TEST(LoginTimeout, AcceptsOneToThreeThousandSixHundredSeconds) {
  for (const std::uint64_t seconds : {1, 180, 3600}) {
    EXPECT_NO_THROW(check_login_timeout(seconds)) << seconds;
  }
  for (const std::uint64_t seconds :
       {std::uint64_t{0}, std::uint64_t{3601}, std::numeric_limits<std::uint64_t>::max()}) {
    try {
      check_login_timeout(seconds);
      ADD_FAILURE() << seconds << " was accepted";
    } catch (const mtproto::Error& error) {
      EXPECT_EQ(error.joined(), "QR login timeout must be between 1 and 3600 seconds");
    }
  }
}

TEST(QrTokenWait, IsTheTokensRemainingLifeBetweenOneAndSixtySeconds) {
  constexpr std::int64_t now = 1'700'000'000;
  const std::vector<std::tuple<std::int32_t, std::int64_t>> cases = {
      {now + 30, 30},
      {now + 1, 1},
      {now, 1},        // expires this second
      {now - 100, 1},  // already expired
      {now + 60, 60},
      {now + 300, 60},  // five minutes
      {std::numeric_limits<std::int32_t>::min(), 1},
      {std::numeric_limits<std::int32_t>::max(), 60},
  };
  for (const auto& [expires, seconds] : cases) {
    EXPECT_EQ(qr_token_wait(expires, now).count(), seconds) << "expires " << expires;
  }
}

}  // namespace
}  // namespace auth
