#include "tui/canvas/placement.h"

namespace tui::canvas {

Rect clipped_rect(long long x, long long y, long long width, long long height) {
  if (x < 0) {
    width += x;
    x = 0;
  }
  if (y < 0) {
    height += y;
    y = 0;
  }
  return Rect{clamp16(x), clamp16(y), clamp16(width), clamp16(height)};
}

std::uint16_t put_text(Buffer& buffer, long long x, long long y, std::string_view text,
                       long long max_width, const Style& style) {
  if (y < 0 || y > UINT16_MAX || max_width <= 0) return 0;
  return buffer.put_str(clamp16(x), static_cast<std::uint16_t>(y), text, clamp16(max_width), style);
}

}  // namespace tui::canvas
