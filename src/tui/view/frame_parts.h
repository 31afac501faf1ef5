#pragma once

// The parts of the frame drawn over or around the panes: the key-hint bar,
// the toasts and the help overlay.

#include "tui/anim/anim.h"
#include "tui/app/app.h"
#include "tui/canvas/canvas.h"

namespace tui::view {

// The hints of the current focus on the last row, as many whole entries as fit.
void draw_key_hints(const app::App& app, canvas::Buffer& buffer);

// The toasts, newest lowest, stacked upwards from the last body row and
// right-aligned; each slides in and fades out.
void draw_toasts(const app::App& app, canvas::Buffer& buffer, anim::Instant now);

// The help box over the dimmed screen, fading in.
void draw_help(const app::App& app, canvas::Buffer& buffer, anim::Instant now);

}  // namespace tui::view
