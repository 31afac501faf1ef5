#pragma once

// Eased values shared by the App and the drawing: a number that glides from a
// start value to a target with a cubic ease-out, computed from the instant
// asked about, so nothing has to be updated between frames.

#include <chrono>

namespace tui::anim {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;
using Duration = Clock::duration;

class Anim {
 public:
  // Resting at `initial` from `now` on.
  Anim(Duration duration, Instant now, float initial)
      : start_(now), duration_(duration), from_(initial), to_(initial) {}

  // The value at `now`: `from` before the start, `to` from the end on.
  float value(Instant now) const;

  // Glides from the current value to `target`, starting now. A target equal
  // to the current one (within the single-precision epsilon) changes nothing,
  // so a running glide is not restarted.
  void retarget(float target, Instant now);

  // Whether the value still visibly moves at `now`.
  bool active(Instant now) const;

  Instant start() const { return start_; }
  Duration duration() const { return duration_; }
  float from() const { return from_; }
  float to() const { return to_; }

  friend bool operator==(const Anim&, const Anim&) = default;

 private:
  Instant start_;
  Duration duration_;
  float from_;
  float to_;
};

// Whether `now` lies before `start` + `duration`.
inline bool within(Instant start, Instant now, Duration duration) { return now < start + duration; }

}  // namespace tui::anim
