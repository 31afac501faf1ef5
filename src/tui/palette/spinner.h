#pragma once

// The spinner every loading state of the terminal UI shows: ten braille
// frames, one every 80 ms, counted from a start instant.

#include <string_view>

#include "tui/anim/anim.h"

namespace tui::palette {

std::string_view spinner_frame(anim::Instant start, anim::Instant now);

// Whole milliseconds from start to now; 0 when now is earlier.
long long milliseconds_since(anim::Instant start, anim::Instant now);

}  // namespace tui::palette
