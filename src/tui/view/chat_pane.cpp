// The chat pane: the open chat's header, its messages scrolled from the
// bottom (so a view at the bottom follows new messages), the pills at the top,
// a transient scrollbar and the jump-to-bottom button.

#include <cmath>
#include <string>

#include "tui/app/durations.h"
#include "tui/layout/layout.h"
#include "tui/layout/names.h"
#include "tui/palette/palette.h"
#include "tui/text/text.h"
#include "tui/view/chat_pane_states.h"
#include "tui/view/panes.h"
#include "tui/view/pieces.h"

namespace tui::view {
namespace {

using namespace std::chrono_literals;
using anim::Instant;
using canvas::Rgb;
using canvas::Style;

constexpr Rgb kNameAway{0xC3, 0xCC, 0xD6};
constexpr Rgb kDots{0x24, 0x34, 0x45};
// The header's two rows and the separator under them.
constexpr long long kHeaderRows = 3;
// Narrower panes show only the header.
constexpr long long kMinMessagesWidth = 12;
// The name types itself in over this long when the chat opens.
constexpr auto kNameTyping = 320ms;
// The content slides up into place by this many rows when the chat opens.
constexpr float kOpenSlide = 3.0F;
// Earlier messages are asked for when the top of the loaded ones comes
// within this many rows of the top of the area.
constexpr long long kOlderMargin = 8;
constexpr float kScrollbarStrength = 0.85F;

struct Geometry {
  long long x, y, w, h, right;
  // The message area.
  canvas::Rect messages;
  long long my, lines;
};

std::string first_clusters(const std::string& text, std::size_t count) {
  text::Graphemes graphemes(text);
  std::size_t end = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto cluster = graphemes.next();
    if (!cluster) break;
    end += cluster->size();
  }
  return text.substr(0, end);
}

void draw_header(const app::App& app, const app::ChatView& view, canvas::Buffer& buffer,
                 const Geometry& g, Instant now) {
  buffer.fill_rect(clipped_rect(g.x, g.y, g.w, std::min(g.h, 2LL)), palette::kPane);
  long long ax = g.x + 2;
  if (!app.wide) {
    put_text(buffer, g.x + 1, g.y, "‹", 1, Style{palette::kAccent, std::nullopt, true});
    ax = g.x + 3;
  }
  draw_avatar_line(buffer, ax, g.y, 0, view.chat);
  if (g.h >= 2) draw_avatar_line(buffer, ax, g.y + 1, 1, view.chat);

  const std::string name = layout::shown_name(view.chat.name, layout::kDeletedAccount);
  std::size_t clusters = 0;
  for (text::Graphemes graphemes(name); graphemes.next();) ++clusters;
  const float typed = anim::progress(view.opened_at, now, kNameTyping);
  const auto shown = static_cast<std::size_t>(std::floor(typed * static_cast<float>(clusters)));
  const long long room = g.right - (ax + 7);
  put_text(
      buffer, ax + 5, g.y,
      text::truncate(first_clusters(name, shown), static_cast<std::size_t>(std::max(room, 0LL))),
      room, Style{app.focus == app::Focus::Pane ? palette::kText : kNameAway, std::nullopt, true});

  std::string status;
  if (view.loading || view.loading_older) {
    status = std::string(spinner_frame(app.started_at, now)) + "  loading";
  } else if (view.loaded) {
    status =
        text::concat({std::to_string(view.messages.size()), view.complete ? "" : "+", " messages"});
  }
  const auto status_width = static_cast<long long>(text::str_width(status));
  put_text(buffer, g.right - (status_width + 2), g.y + 1, status, status_width,
           Style{palette::kFaint});
  put_text(buffer, ax + 5, g.y + 1, chat_kind_label(view.chat), room - (status_width + 2),
           Style{palette::kSecondary});

  put_text(buffer, g.x, g.y + 2, text::repeat("▔", g.w), g.w, Style{palette::kSeparator});
}

// The chat's layout for this width, this version and today, made again only
// when one of them changed. A view scrolled up stays on the same messages
// when newer ones arrive below them.
const layout::ChatLayout& chat_layout(app::ChatView& view, std::uint16_t width,
                                      const layout::Calendar& calendar) {
  std::optional<layout::ChatLayout>& cache = view.layout_cache;
  if (cache && cache->width == width && cache->version == view.version &&
      cache->today == calendar.today && cache->unread_marker == view.unread_marker) {
    return *cache;
  }
  const bool same_width = cache && cache->width == width;
  const std::size_t old_rows = cache ? cache->rows.size() : 0;
  // The old layout gives up the rows of its unchanged bubbles.
  layout::ChatLayout fresh = layout::layout_messages(
      layout::Conversation{view.chat.kind, view.messages, view.unread_marker, view.version}, width,
      calendar, same_width ? &*cache : nullptr);
  if (same_width && view.grew_at_bottom && view.scroll.to() > 0.5F) {
    const std::size_t new_rows = fresh.rows.size();
    view.scroll.shift(static_cast<float>(new_rows > old_rows ? new_rows - old_rows : 0));
  }
  view.grew_at_bottom = false;
  cache = std::move(fresh);
  return *cache;
}

// Settles the scroll (a pending jump to the unread band, the limit) and
// returns it in whole rows from the bottom.
long long settle_scroll(app::ChatView& view, const layout::ChatLayout& layout, long long lines,
                        Instant now) {
  const auto rows = static_cast<long long>(layout.rows.size());
  const auto max = static_cast<float>(std::max(rows - lines, 0LL));
  view.max_scroll = max;
  view.page_lines = clamp16(lines);
  const anim::Duration easing = view.scroll.duration();
  if (view.jump_to_unread && view.loaded && !view.loading) {
    view.jump_to_unread = false;
    if (layout.unread_row) {
      // The band lands on the area's second row.
      const auto band = static_cast<long long>(*layout.unread_row);
      view.scroll = anim::Anim(easing, now,
                               std::clamp(static_cast<float>(rows - lines - band + 1), 0.0F, max));
    }
  }
  if (view.scroll.to() > max) view.scroll = anim::Anim(easing, now, max);
  return static_cast<long long>(std::clamp(view.scroll.value(now), 0.0F, max));
}

void draw_dots(canvas::Buffer& buffer, const Geometry& g, long long first) {
  for (long long r = 0; r < g.lines; ++r) {
    const long long index = first + r;
    if (true_modulo(index, 3) != 0) continue;
    const long long offset = true_modulo(index, 6) == 3 ? 5 : 0;
    for (long long c = 0; c < g.w; ++c) {
      if ((c + offset) % 10 == 0) put_text(buffer, g.x + c, g.my + r, "·", 1, Style{kDots});
    }
  }
}

void draw_rows(const app::ChatView& view, const layout::ChatLayout& layout, canvas::Buffer& buffer,
               const Geometry& g, long long first, Instant now) {
  const auto count = static_cast<long long>(layout.rows.size());
  for (long long r = 0; r < g.lines; ++r) {
    const long long index = first + r;
    if (index < 0 || index >= count) continue;
    const layout::Row& row = layout.rows[static_cast<std::size_t>(index)];
    const long long room = g.w - row.indent;
    long long used = 0;
    for (const canvas::Span& span : row.spans) {
      if (used >= room) break;
      used +=
          put_text(buffer, g.x + row.indent + used, g.my + r, span.text, room - used, span.style);
    }
    if (!row.message_id || used == 0) continue;
    const auto highlight = view.highlights.find(*row.message_id);
    if (highlight == view.highlights.end()) continue;
    const float shown =
        anim::ease_out(anim::progress(highlight->second, now, app::kMessageHighlight));
    buffer.fade_rect(clipped_rect(g.x + row.indent, g.my + r, used, 1), palette::kScreen, shown);
  }
}

void draw_scrollbar(const app::ChatView& view, canvas::Buffer& buffer, const Geometry& g,
                    long long rows, long long scroll, Instant now) {
  if (rows <= g.lines || !view.scrolled_at) return;
  const float strength =
      1.0F - anim::progress(*view.scrolled_at + app::kScrollbarHold, now, app::kScrollbarFade);
  if (strength <= 0.0F) return;
  const auto height = static_cast<float>(g.lines);
  const float thumb = std::clamp(height * height / static_cast<float>(rows), 1.0F, height);
  const float max = view.max_scroll;
  const float top =
      max > 0.0F ? (height - thumb) * (1.0F - static_cast<float>(scroll) / max) : 0.0F;
  const Style style{
      canvas::lerp_rgb(palette::kScreen, palette::kSecondary, kScrollbarStrength * strength)};
  const auto end = std::min(static_cast<long long>(top + thumb), g.lines);
  for (auto r = static_cast<long long>(top); r < end; ++r) {
    put_text(buffer, g.right - 1, g.my + r, "▐", 1, style);
  }
}

void draw_jump_button(app::App& app, canvas::Buffer& buffer, const Geometry& g) {
  const long long row = g.my + g.lines - 2;
  put_text(buffer, g.right - 7, row, "▐", 1, Style{palette::kBox});
  put_text(buffer, g.right - 6, row, " ↓ ", 3, Style{palette::kAccent, palette::kBox, true});
  put_text(buffer, g.right - 3, row, "▌", 1, Style{palette::kBox});
  app.jump_hit = clipped_rect(g.right - 7, row, 5, 1);
}

void draw_messages(app::App& app, app::ChatView& view, canvas::Buffer& buffer, const Geometry& g,
                   Instant now, const layout::Calendar& calendar) {
  const layout::ChatLayout& layout = chat_layout(view, clamp16(g.w), calendar);
  const auto rows = static_cast<long long>(layout.rows.size());
  const long long scroll = settle_scroll(view, layout, g.lines, now);
  const float opening = 1.0F - anim::progress(view.opened_at, now, app::kChatOpened);
  const auto first = static_cast<long long>(std::trunc(static_cast<float>(rows - g.lines - scroll) -
                                                       kOpenSlide * opening * opening * opening));

  if (app.true_color) draw_dots(buffer, g, first);
  draw_rows(view, layout, buffer, g, first, now);
  if (first < kOlderMargin && view.next_cursor) view.wants_older = true;

  if (view.loading_older) {
    draw_pill(buffer, g.messages, g.messages.y,
              std::string(spinner_frame(app.started_at, now)) + "  Loading earlier messages");
  } else if (rows > g.lines && first < 1 && view.complete) {
    draw_pill(buffer, g.messages, g.messages.y, "Beginning of the conversation");
  }
  draw_scrollbar(view, buffer, g, rows, scroll, now);
  if (scroll >= 1) draw_jump_button(app, buffer, g);
}

}  // namespace

void draw_chat_pane(app::App& app, canvas::Buffer& buffer, canvas::Rect area, Instant now,
                    const layout::Calendar& calendar) {
  buffer.fill_rect(area, palette::kScreen);
  app.pane_rect = area;
  app::ChatView* view = app.open_view();
  if (!view) {
    draw_no_chat(app, buffer, area);
    return;
  }
  Geometry g{area.x, area.y, area.width, area.height, area.x + area.width, {}, 0, 0};
  g.my = g.y + kHeaderRows;
  g.lines = std::max(g.h - kHeaderRows, 0LL);
  g.messages = clipped_rect(g.x, g.my, g.w, g.lines);

  draw_header(app, *view, buffer, g, now);
  if (!app.wide) app.back_hit = clipped_rect(g.x, g.y, 3, std::min(g.h, 2LL));
  if (g.w < kMinMessagesWidth) return;
  if (view->messages.empty()) {
    view->max_scroll = 0.0F;
    view->page_lines = clamp16(g.lines);
    draw_no_messages(app, *view, buffer, g.messages, now);
    return;
  }
  draw_messages(app, *view, buffer, g, now, calendar);
}

}  // namespace tui::view
