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

float seconds_since(Instant from, Instant now) {
  if (now <= from) return 0.0F;
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - from);
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  return static_cast<float>(whole.count()) + static_cast<float>((elapsed - whole).count()) / 1e9F;
}

float progress(Instant start, Instant now, Duration duration) {
  if (now <= start) return 0.0F;
  return std::min(seconds_since(start, now) / std::max(seconds(duration), kEpsilon), 1.0F);
}

float ease_out(float t) {
  t = t > 0.0F ? std::min(t, 1.0F) : 0.0F;
  const float rest = 1.0F - t;
  return 1.0F - rest * rest * rest;
}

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
