#pragma once

// The bytes that bring the terminal from one frame to the next: only the
// cells that changed, with a cursor move only where the cursor is not
// already in place and a style only where it changes, all inside one
// synchronized update. Pure, so it is tested without a terminal.

#include <string>

#include "tui/canvas/canvas.h"
#include "tui/terminal/color.h"
#include "tui/terminal/snapshot.h"

namespace tui::terminal {

// Replaces out with the bytes of frame. previous is the frame the terminal
// shows now; when it is null or of another size the frame is a full repaint.
void encode_frame(const FrameSnapshot* previous, const canvas::Buffer& frame, ColorMode mode,
                  std::string& out);

// Whether the terminal is sure to advance the cursor by exactly the cell's
// width after printing symbol: the empty symbol (printed as a space), or a
// single character of the scripts and symbols every terminal draws in one
// column.
bool advances_predictably(std::string_view symbol);

}  // namespace tui::terminal
