#pragma once

// The frame of the terminal UI, painted from scratch from the App and the
// instant. For now a plain one: the screen's name, then one line per chat, or
// per message of the open chat while the chat pane has the focus, and the
// newest toast on the last line.

#include "tui/anim/anim.h"
#include "tui/app/app.h"
#include "tui/canvas/canvas.h"

namespace tui::view {

// The default colours of every frame.
inline constexpr canvas::Rgb kForeground{0xF0, 0xF4, 0xF7};
inline constexpr canvas::Rgb kBackground{0x0E, 0x16, 0x21};

// Draws into `frame` (already reset to the terminal's size) and leaves the
// rectangles, visible rows and scroll limits in the App.
void draw(app::App& app, canvas::Buffer& frame, anim::Instant now);

}  // namespace tui::view
