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

  // Moves the start value and the target by delta, keeping the glide's timing:
  // the value shows the same thing after the content under it grew by delta.
  void shift(float delta) {
    from_ += delta;
    to_ += delta;
  }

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

// Seconds from `from` to `now` in single precision (whole seconds plus
// nanoseconds / 1e9), 0 when `now` is not later.
float seconds_since(Instant from, Instant now);

// How far an animation of `duration` that started at `start` has come at
// `now`: 0 until the start, then up to 1.
float progress(Instant start, Instant now, Duration duration);

// The cubic ease-out 1 - (1 - t)^3 of t clamped to [0, 1].
float ease_out(float t);

}  // namespace tui::anim
