#pragma once

// Placing things on the canvas from positions computed in signed arithmetic:
// views subtract widths and offsets freely, and nothing here goes negative or
// wraps around on the way to the canvas's 16-bit coordinates.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tui/canvas/canvas.h"

namespace tui::canvas {

// Negative values become 0, values past the canvas's range its largest.
inline std::uint16_t clamp16(long long value) {
  return static_cast<std::uint16_t>(std::clamp<long long>(value, 0, UINT16_MAX));
}

// The part of the rectangle at non-negative coordinates: an origin left of or
// above the canvas takes that much off the width or height.
Rect clipped_rect(long long x, long long y, long long width, long long height);

// Where text of text_width columns starts when centred in the columns x to
// x + width - 1; at x when it does not fit.
inline long long centred(long long x, long long width, std::size_t text_width) {
  return x + std::max((width - static_cast<long long>(text_width)) / 2, 0LL);
}

// Buffer::put_str from a signed position: nothing on a negative row or with a
// max_width of 0 or less; a negative column counts as 0. Returns the columns
// used.
std::uint16_t put_text(Buffer& buffer, long long x, long long y, std::string_view text,
                       long long max_width, const Style& style);

}  // namespace tui::canvas
