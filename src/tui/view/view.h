#pragma once

// One whole frame of the terminal UI, painted from scratch from the App, the
// instant and the calendar: the minimum-size notice, the splash, or the Ready
// screen with its top bar, panes, key hints and toasts; and the help overlay
// over everything.

#include "tui/anim/anim.h"
#include "tui/app/app.h"
#include "tui/canvas/canvas.h"
#include "tui/layout/calendar.h"
#include "tui/palette/palette.h"

namespace tui::view {

// The default colours of every frame.
inline constexpr canvas::Rgb kForeground = palette::kText;
inline constexpr canvas::Rgb kBackground = palette::kScreen;

// Draws into `frame` (already reset to the terminal's size in the default
// colours) and leaves in the App what the input handling reads back: the hit
// areas, the layout flag, the rows per page and the scroll positions.
void draw(app::App& app, canvas::Buffer& frame, anim::Instant now,
          const layout::Calendar& calendar);

}  // namespace tui::view
