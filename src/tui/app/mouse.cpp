// Clicks and wheel steps on the Ready screen, resolved against the rectangles
// the drawing left in the App.

#include <algorithm>
#include <limits>

#include "tui/app/app.h"

namespace tui::app {
namespace {

bool inside(const canvas::Rect& rect, std::uint16_t x, std::uint16_t y) {
  constexpr unsigned kMax = std::numeric_limits<std::uint16_t>::max();
  const unsigned right = std::min<unsigned>(unsigned{rect.x} + rect.width, kMax);
  const unsigned bottom = std::min<unsigned>(unsigned{rect.y} + rect.height, kMax);
  return x >= rect.x && x < right && y >= rect.y && y < bottom;
}

bool inside(const std::optional<canvas::Rect>& rect, std::uint16_t x, std::uint16_t y) {
  return rect && inside(*rect, x, y);
}

}  // namespace

void App::handle_mouse(const input::Mouse& mouse, Instant now) {
  const std::uint16_t x = mouse.x;
  const std::uint16_t y = mouse.y;
  if (mouse.kind != input::MouseKind::Click) {
    const bool up = mouse.kind == input::MouseKind::WheelUp;
    if (open_key && inside(pane_rect, x, y)) {
      scroll_by(up ? 3.0F : -3.0F, now);
    } else if (inside(list_rect, x, y)) {
      if (!list.chats.empty()) {
        const std::size_t last = list.chats.size() - 1;
        const std::size_t at = list.selected;
        select_row(list, up ? (at == 0 ? 0 : at - 1) : std::min(at + 1, last), now);
      }
      load_more_if_near_end();
    }
    return;
  }

  if (inside(jump_hit, x, y)) {
    scroll_by(-std::numeric_limits<float>::max(), now);
  } else if (inside(back_hit, x, y)) {
    focus_list(now);
  } else if (inside(search_rect, x, y)) {
    focus = Focus::Search;
  } else if (const auto hit =
                 std::find_if(row_hits.begin(), row_hits.end(),
                              [&](const RowHit& row) { return inside(row.rect, x, y); });
             hit != row_hits.end()) {
    if (!list.chats.empty()) {
      select_row(list, std::min(hit->row, list.chats.size() - 1), now);
      load_more_if_near_end();
      open_chat(now);
    }
  } else if (open_key && inside(pane_rect, x, y)) {
    focus = Focus::Pane;
  } else if (inside(list_rect, x, y)) {
    focus = Focus::List;
  }
}

}  // namespace tui::app
