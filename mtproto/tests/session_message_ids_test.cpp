#include <gtest/gtest.h>

#include "mtproto/session/message_ids.h"

namespace mtproto::session {
namespace {

using namespace std::chrono_literals;
using Clock = MessageIdClock::Clock;

TEST(MessageIdClock, CarriesUnixTimeAndIsDivisibleByFour) {
  MessageIdClock clock;
  const Clock::time_point now{1'700'000'000s + 500ms};
  const std::int64_t id = clock.next(now);
  EXPECT_EQ(id >> 32, 1'700'000'000);
  EXPECT_EQ(id % 4, 0);
  // Half a second is half of the 32-bit fraction.
  EXPECT_NEAR(static_cast<double>(id & 0xffffffff), 2147483648.0, 8.0);
}

TEST(MessageIdClock, StrictlyIncreasesEvenWhenTheClockStallsOrGoesBack) {
  MessageIdClock clock;
  const Clock::time_point now{1'700'000'000s};
  std::int64_t previous = clock.next(now);
  for (const auto when : {now, now, now - 3s, now + 1ns}) {
    const std::int64_t id = clock.next(when);
    EXPECT_GT(id, previous);
    EXPECT_EQ(id % 4, 0);
    previous = id;
  }
}

TEST(MessageIdClock, FollowsTheServerClock) {
  MessageIdClock clock;
  const Clock::time_point local{1'700'000'000s};
  const std::int64_t server_id = std::int64_t{1'700'000'100} << 32;  // server is 100 s ahead
  clock.sync_to_server(server_id, local);
  EXPECT_EQ(clock.next(local) >> 32, 1'700'000'100);
}

TEST(SequenceCounter, CountsContentRelatedMessages) {
  SequenceCounter counter;
  using Content = SequenceCounter::Content;
  EXPECT_EQ(counter.next(Content::Service), 0);
  EXPECT_EQ(counter.next(Content::Related), 1);
  EXPECT_EQ(counter.next(Content::Related), 3);
  EXPECT_EQ(counter.next(Content::Service), 4);
  EXPECT_EQ(counter.next(Content::Related), 5);
  counter.reset();
  EXPECT_EQ(counter.next(Content::Related), 1);
}

}  // namespace
}  // namespace mtproto::session
