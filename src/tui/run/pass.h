#pragma once

// One pass of the run loop up to its wait, apart from the terminal, the clock
// and the event sources: the App's updates for the time, a frame painted from
// scratch, the effects queued on the way, and when the wait is to end. The
// loop hands it the current instant; a test hands it instants of its own.

#include <chrono>
#include <functional>
#include <vector>

#include "tui/anim/anim.h"
#include "tui/app/app.h"
#include "tui/canvas/canvas.h"
#include "tui/input/input.h"
#include "tui/layout/calendar.h"
#include "tui/terminal/terminal.h"

namespace tui {

// With nothing to animate and no timer due, the loop still wakes once an hour.
inline constexpr std::chrono::seconds kIdleWait{3600};

// Starts the background work of the effects, in order.
using StartEffects = std::function<void(std::vector<app::Effect>)>;

// The pass at `now`: the App's `tick`, the effects queued so far, and then,
// unless the App quits, the frame painted into `frame` at `size` and the
// App's follow-ups to it, whose effects start before the frame is shown.
// False when the App quits: no frame is painted then.
bool run_pass(app::App& app, canvas::Buffer& frame, terminal::Size size, anim::Instant now,
              const layout::Calendar& calendar, const StartEffects& start);

// When the wait after the pass at `now` ends at the latest: the App's next
// frame, or the decoder's lone-Esc deadline when that comes first; an hour
// later when neither is due.
anim::Instant wake_time(const app::App& app, const input::Decoder& decoder, anim::Instant now);

}  // namespace tui
