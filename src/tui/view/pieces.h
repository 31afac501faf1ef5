#pragma once

// Small drawing pieces the panes share: the pill, the chat kind label, the
// avatar tile, the loading-skeleton shimmer and the visible lines of a block.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "models/chat_records.h"
#include "tui/anim/anim.h"
#include "tui/canvas/canvas.h"
#include "tui/canvas/placement.h"
#include "tui/palette/spinner.h"

namespace tui::view {

using canvas::centred;
using canvas::clamp16;
using canvas::clipped_rect;
using canvas::put_text;
using palette::milliseconds_since;
using palette::spinner_frame;

// A pill centred in the columns of area on row y: rounded ends in the pill
// colour and the label with a space on each side.
void draw_pill(canvas::Buffer& buffer, canvas::Rect area, std::uint16_t y, std::string_view label);

// The second line of a chat row: "channel", "group" or "personal chat", or
// the handle, or both ("group · @handle").
std::string chat_kind_label(const models::ChatSummary& chat);

// The upper-case first letter or digit of the name, "•" when there is none.
std::string avatar_initial(std::string_view name);

// One line (0 or 1) of the three-column, two-line avatar tile of a chat, with
// its left column at x.
void draw_avatar_line(canvas::Buffer& buffer, long long x, long long y, int line,
                      const models::ChatSummary& chat);

// Lights up the cells of the loading skeleton inside area with a slanted
// band that sweeps right.
void skeleton_shimmer(canvas::Buffer& buffer, canvas::Rect area, anim::Instant now,
                      anim::Instant start);

struct VisibleLine {
  // The line within the block.
  std::size_t line = 0;
  // The screen row.
  std::uint16_t row = 0;
  friend bool operator==(const VisibleLine&, const VisibleLine&) = default;
};

// The lines of a block of count lines, whose first line lies offset lines
// below the top of area (above it when negative), that fall inside area.
std::vector<VisibleLine> visible_lines(long long offset, canvas::Rect area, std::size_t count);

// The remainder that is never negative.
inline long long true_modulo(long long value, long long divisor) {
  const long long remainder = value % divisor;
  return remainder < 0 ? remainder + divisor : remainder;
}

}  // namespace tui::view
