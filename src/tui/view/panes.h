#pragma once

// The two panes of the Ready screen. Each draws into the rectangle the frame
// gives it and leaves in the App what the mouse and the keys need: its
// rectangle, hit areas, rows per page and the eased scroll positions.

#include "tui/anim/anim.h"
#include "tui/app/app.h"
#include "tui/canvas/canvas.h"
#include "tui/layout/calendar.h"

namespace tui::view {

// The chat list: title with count, search box, two-line chat rows, skeleton,
// empty and error states, the status line and the cursor bar.
void draw_chat_list(app::App& app, canvas::Buffer& buffer, canvas::Rect area, anim::Instant now);

// The open chat: header, messages scrolled from the bottom, pills, scrollbar,
// jump button and the placeholder states. Lays the chat out again only when
// the width, the chat's version or the date changed.
void draw_chat_pane(app::App& app, canvas::Buffer& buffer, canvas::Rect area, anim::Instant now,
                    const layout::Calendar& calendar);

}  // namespace tui::view
