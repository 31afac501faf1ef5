// Eased values: a cubic ease-out computed from the instant asked about.

#include "tui/anim/anim.h"

#include <gtest/gtest.h>

namespace tui::anim {
namespace {

using namespace std::chrono_literals;

const Instant kStart = Instant{} + 10h;

TEST(Anim, EasesOutCubicallyAndHoldsTheTarget) {
  Anim anim(150ms, kStart, 0.0F);
  anim.retarget(8.0F, kStart);
  const struct {
    Duration at;
    float value;
  } cases[] = {{-5ms, 0.0F}, {0ms, 0.0F}, {75ms, 7.0F}, {150ms, 8.0F}, {10s, 8.0F}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(anim.value(kStart + c.at), c.value) << "at " << c.at.count();
  }
}

TEST(Anim, RetargetingToTheSameTargetDoesNotRestart) {
  Anim anim(150ms, kStart, 0.0F);
  anim.retarget(8.0F, kStart);
  anim.retarget(8.0F, kStart + 75ms);
  EXPECT_EQ(anim.start(), kStart);
  EXPECT_FLOAT_EQ(anim.value(kStart + 150ms), 8.0F);
}

TEST(Anim, RetargetingMidwayStartsFromTheCurrentValue) {
  Anim anim(150ms, kStart, 0.0F);
  anim.retarget(8.0F, kStart);
  anim.retarget(0.0F, kStart + 75ms);
  EXPECT_FLOAT_EQ(anim.from(), 7.0F);
  EXPECT_FLOAT_EQ(anim.value(kStart + 75ms), 7.0F);
  EXPECT_FLOAT_EQ(anim.value(kStart + 225ms), 0.0F);
}

TEST(Anim, ActiveOnlyWhileMovingVisibly) {
  Anim tiny(150ms, kStart, 0.0F);
  tiny.retarget(0.01F, kStart);
  EXPECT_FALSE(tiny.active(kStart));

  Anim moving(150ms, kStart, 0.0F);
  moving.retarget(1.0F, kStart);
  EXPECT_TRUE(moving.active(kStart + 149ms));
  EXPECT_FALSE(moving.active(kStart + 150ms));
  EXPECT_FALSE(Anim(150ms, kStart, 3.0F).active(kStart));
}

TEST(Anim, ZeroDurationJumpsAtOnce) {
  Anim anim(0ms, kStart, 0.0F);
  anim.retarget(5.0F, kStart);
  EXPECT_FLOAT_EQ(anim.value(kStart), 0.0F);
  EXPECT_FLOAT_EQ(anim.value(kStart + 1ms), 5.0F);
}

TEST(Within, EndsAtStartPlusDuration) {
  EXPECT_TRUE(within(kStart, kStart + 299ms, 300ms));
  EXPECT_FALSE(within(kStart, kStart + 300ms, 300ms));
}

}  // namespace
}  // namespace tui::anim
