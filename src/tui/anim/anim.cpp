#include "tui/anim/anim.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tui::anim {
namespace {

constexpr float kEpsilon = std::numeric_limits<float>::epsilon();
// Below this a glide is too small to see.
constexpr float kVisibleDistance = 0.01F;

float seconds(Duration duration) { return std::chrono::duration<float>(duration).count(); }

}  // namespace

float Anim::value(Instant now) const {
  float t = 0.0F;
  if (now > start_)
    t = std::min(seconds(now - start_) / std::max(seconds(duration_), kEpsilon), 1.0F);
  const float rest = 1.0F - t;
  return from_ + (to_ - from_) * (1.0F - rest * rest * rest);
}

void Anim::retarget(float target, Instant now) {
  if (std::fabs(target - to_) < kEpsilon) return;
  from_ = value(now);
  to_ = target;
  start_ = now;
}

bool Anim::active(Instant now) const {
  return now < start_ + duration_ && std::fabs(to_ - from_) > kVisibleDistance;
}

}  // namespace tui::anim
