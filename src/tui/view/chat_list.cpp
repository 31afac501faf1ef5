// The chat list pane: a title with the count or a spinner, the search box,
// the chats as two-line rows that slide and fade in, a sliding selection with
// its cursor bar, a loading skeleton, the empty and error states and a status
// line while more chats load.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tui/app/durations.h"
#include "tui/layout/names.h"
#include "tui/palette/palette.h"
#include "tui/text/text.h"
#include "tui/view/panes.h"
#include "tui/view/pieces.h"

namespace tui::view {
namespace {

using anim::Instant;
using canvas::Rect;
using canvas::Rgb;
using canvas::Style;

constexpr Rgb kOpenRow{0x20, 0x2B, 0x36};
constexpr Rgb kSelectedRow{0x2B, 0x52, 0x78};
// The selection while the focus is on the chat pane.
constexpr Rgb kSelectedRowAway{0x22, 0x3C, 0x55};
constexpr Rgb kBadge{0x3E, 0x8B, 0xD2};
// Counts from this on show as "9999+".
constexpr std::int32_t kBadgeCap = 10000;
// A cleared badge fades out at this many units of strength per second.
constexpr float kBadgeFadeRate = 2.0F;
// Rows slide in from this many columns to the right.
constexpr float kRowSlide = 4.0F;
// Rows of the pane above the chat rows: title, search box, a free row.
constexpr int kHeadRows = 3;

// The pane's geometry.
struct Pane {
  long long x, y, w, h, right;
  // The rows area and its height in lines.
  Rect rows;
  long long lines;
};

bool busy(const app::ChatList& list) { return list.loading || list.search_pending; }

void draw_title(const app::App& app, canvas::Buffer& buffer, const Pane& pane, Instant now) {
  const Rgb title = app.focus == app::Focus::Pane ? palette::kSecondary : palette::kText;
  put_text(buffer, pane.x + 2, pane.y, "Chats", pane.w, Style{title, std::nullopt, true});
  const app::ChatList& list = app.list;
  std::string count;
  if (list.chats.empty() && busy(list)) {
    count = spinner_frame(app.started_at, now);
  } else {
    count = std::to_string(list.chats.size()) + (list.complete ? "" : "+");
  }
  const auto width = static_cast<long long>(text::str_width(count));
  put_text(buffer, pane.right - (width + 2), pane.y, count, width, Style{palette::kFaint});
}

// The end of the text that fits in max_width columns, so the end of a long
// query stays visible.
std::string tail_within(const std::string& text, std::size_t max_width) {
  std::vector<std::pair<std::size_t, std::size_t>> clusters;  // offset, width
  text::Graphemes graphemes(text);
  std::size_t offset = 0;
  while (const auto cluster = graphemes.next()) {
    clusters.emplace_back(offset, text::grapheme_width(*cluster));
    offset += cluster->size();
  }
  std::size_t start = text.size();
  std::size_t width = 0;
  for (auto it = clusters.rbegin(); it != clusters.rend(); ++it) {
    if (width + it->second > max_width) break;
    width += it->second;
    start = it->first;
  }
  return text.substr(start);
}

void draw_search_box(app::App& app, canvas::Buffer& buffer, const Pane& pane, Instant now) {
  const bool focused = app.focus == app::Focus::Search;
  const long long row = pane.y + 1;
  const Rgb box = focused ? palette::kBoxFocused : palette::kBox;
  put_text(buffer, pane.x + 1, row, "▐", 1, Style{box});
  buffer.fill_rect(clipped_rect(pane.x + 2, row, pane.w - 4, 1), box);
  put_text(buffer, pane.right - 2, row, "▌", 1, Style{box});
  put_text(buffer, pane.x + 3, row, "/", 1,
           Style{focused ? palette::kAccent : palette::kSecondary, std::nullopt, true});

  const long long field = pane.x + 5;
  if (focused || !app.search.empty()) {
    const std::string shown = tail_within(text::sanitize(app.search, true),
                                          static_cast<std::size_t>(std::max(pane.w - 9, 0LL)));
    const auto width = static_cast<long long>(text::str_width(shown));
    put_text(buffer, field, row, shown, pane.w - 8, Style{palette::kText});
    const bool caret_on =
        milliseconds_since(app.started_at, now) / app::kCaretBlink.count() % 2 == 0;
    if (focused && caret_on) put_text(buffer, field + width, row, "▏", 1, Style{palette::kAccent});
    if (!focused && width + 6 < pane.w - 8) {
      put_text(buffer, pane.right - 7, row, "Esc", 3, Style{palette::kFaint});
    }
  } else {
    put_text(buffer, field, row, "Search chats", pane.w - 8, Style{palette::kFaint});
  }
  app.search_rect = clipped_rect(pane.x + 1, row, pane.w - 2, 1);
  app.list.visible_rows = static_cast<std::size_t>(std::max(pane.lines / 2, 0LL));
}

void draw_skeleton(const app::App& app, canvas::Buffer& buffer, const Pane& pane, Instant now) {
  const Style shape{palette::kSkeleton};
  for (long long r = 0; r < pane.lines / 2; ++r) {
    const long long top = pane.y + kHeadRows + 2 * r;
    put_text(buffer, pane.x + 2, top, "▟", 1, shape);
    put_text(buffer, pane.x + 3, top, " ", 1, Style{std::nullopt, palette::kSkeleton});
    put_text(buffer, pane.x + 4, top, "▙", 1, shape);
    put_text(buffer, pane.x + 2, top + 1, "▝▀▘", 3, shape);
    buffer.fill_rect(clipped_rect(pane.x + 7, top, std::min(8 + 7 * r % 13, pane.w - 10), 1),
                     palette::kSkeleton);
    put_text(buffer, pane.x + 7, top + 1, text::repeat("▀", std::min(5 + 5 * r % 9, pane.w - 10)),
             pane.w, shape);
  }
  skeleton_shimmer(buffer, pane.rows, now, app.started_at);
}

void draw_no_rows(const app::App& app, canvas::Buffer& buffer, const Pane& pane, Instant now) {
  const app::ChatList& list = app.list;
  std::string message;
  Rgb colour = palette::kSecondary;
  if (busy(list) && !list.query.empty()) {
    message = std::string(spinner_frame(app.started_at, now)) + "  Searching all chats";
  } else if (busy(list) || (!list.error && !list.complete)) {
    // Nothing has arrived yet.
    draw_skeleton(app, buffer, pane, now);
    return;
  } else if (list.error) {
    message = "Couldn't load chats · r to retry";
    colour = palette::kError;
  } else if (list.query.empty()) {
    message = "No chats yet";
  } else {
    message = text::concat(
        {"No chats match “", text::truncate(text::sanitize(list.query, true), 20), "”"});
  }
  put_text(buffer, centred(pane.x, pane.w, text::str_width(message)), pane.y + 5, message, pane.w,
           Style{colour});
}

// Moves the scroll target so that the selected row stays two lines inside
// the pane, and returns the scroll in whole lines.
long long scroll_lines(app::ChatList& list, long long lines, Instant now) {
  const auto n = static_cast<long long>(list.chats.size());
  const auto max = static_cast<float>(std::max(2 * n + 1 - lines, 0LL));
  const auto selected = static_cast<float>(2 * list.selected);
  const auto height = static_cast<float>(lines);
  float target = std::min(list.scroll.to(), max);
  if (selected < target + 2) target = std::max(selected - 2, 0.0F);
  if (selected + 2 > target + height - 2) target = std::min(selected + 4 - height, max);
  list.scroll.retarget(target, now);
  return static_cast<long long>(std::clamp(list.scroll.value(now), 0.0F, max));
}

// How strongly row i shows as selected: the selection eases in, the one
// before it eases out.
float selection_strength(const app::ChatList& list, std::size_t i, Instant now) {
  if (i == list.selected) {
    if (!list.selected_at) return 1.0F;
    return anim::ease_out(anim::progress(*list.selected_at, now, app::kSelectionEffect));
  }
  if (list.prev_selected == i && list.selected_at) {
    const float rest = 1.0F - anim::progress(*list.selected_at, now, app::kSelectionEffect);
    return rest * rest * rest;
  }
  return 0.0F;
}

struct Badge {
  std::string label;
  // 1 while the chat has unread messages; fading to 0 once a read receipt
  // cleared them.
  float strength = 0.0F;
};

std::optional<Badge> badge_of(const app::ChatEntry& row, Instant now) {
  const auto label = [](std::int64_t count) {
    return count >= kBadgeCap ? std::string(" 9999+ ")
                              : text::concat({" ", std::to_string(count), " "});
  };
  const std::int32_t unread = row.summary.unread_count.value_or(0);
  if (unread > 0) return Badge{label(unread), 1.0F};
  if (!row.badge_cleared_at) return std::nullopt;
  const float strength =
      1.0F - std::min(kBadgeFadeRate * anim::seconds_since(*row.badge_cleared_at, now), 1.0F);
  if (strength <= 0.0F) return std::nullopt;
  return Badge{label(row.badge_from), strength};
}

void draw_row(app::App& app, canvas::Buffer& buffer, const Pane& pane, std::size_t i,
              long long scroll, Instant now) {
  const app::ChatEntry& row = app.list.chats[i];
  const std::vector<VisibleLine> lines =
      visible_lines(2 * static_cast<long long>(i) - scroll, pane.rows, 2);
  if (lines.empty()) return;

  const float f = selection_strength(app.list, i, now);
  const bool open = app.open_key == row.summary.id;
  const Rgb base = open ? kOpenRow : palette::kPane;
  const Rgb target = app.focus == app::Focus::Pane ? kSelectedRowAway : kSelectedRow;
  const Rgb colour = canvas::lerp_rgb(base, target, f);
  for (const VisibleLine& line : lines) {
    buffer.fill_rect(clipped_rect(pane.x, line.row, pane.w, 1), colour);
  }

  const float appear = anim::ease_out(anim::progress(row.appear_at, now, app::kRowFadeIn));
  const auto k = static_cast<long long>(std::round((1.0F - appear) * kRowSlide));
  const std::optional<Badge> badge = badge_of(row, now);
  const long long badge_width =
      badge ? static_cast<long long>(text::str_width(badge->label)) + 2 : 0;
  for (const VisibleLine& line : lines) {
    if (line.line == 0) {
      draw_avatar_line(buffer, pane.x + k + 2, line.row, 0, row.summary);
      if (badge) {
        const long long bx = pane.right - 2 - badge_width;
        const Rgb fill = canvas::lerp_rgb(colour, kBadge, badge->strength);
        put_text(buffer, bx, line.row, "▐", 1, Style{fill});
        put_text(buffer, bx + 1, line.row, badge->label, badge_width - 2,
                 Style{canvas::lerp_rgb(colour, palette::kWhite, badge->strength), fill, true});
        put_text(buffer, bx + badge_width - 1, line.row, "▌", 1, Style{fill});
      }
      const std::string name =
          text::truncate(layout::shown_name(row.summary.name, layout::kDeletedAccount),
                         static_cast<std::size_t>(std::max(pane.w - k - badge_width - 10, 0LL)));
      put_text(buffer, pane.x + k + 7, line.row, name, pane.w,
               Style{f > 0.5F ? palette::kWhite : palette::kText, std::nullopt, true});
    } else {
      draw_avatar_line(buffer, pane.x + k + 2, line.row, 1, row.summary);
      const Rgb kind =
          canvas::lerp_rgb(palette::kSecondary, palette::kText, std::min(0.4F * f, 1.0F));
      put_text(buffer, pane.x + k + 7, line.row, chat_kind_label(row.summary), pane.w - k - 9,
               Style{kind});
    }
  }

  const Rect shown =
      clipped_rect(pane.x, lines.front().row, pane.w, static_cast<long long>(lines.size()));
  buffer.fade_rect(shown, palette::kPane, appear);
  app.row_hits.push_back(app::RowHit{shown, i});
}

void draw_status_line(const app::App& app, canvas::Buffer& buffer, const Pane& pane,
                      long long scroll, Instant now) {
  const app::ChatList& list = app.list;
  const long long line = 2 * static_cast<long long>(list.chats.size()) - scroll;
  if (line < 0 || line >= pane.lines) return;
  std::string status;
  Rgb colour = palette::kSecondary;
  if (busy(list)) {
    std::string label = "Loading chats";
    if (!list.query.empty()) {
      label = list.scanned == 0
                  ? "Searching all chats"
                  : text::concat({"Searching · ", std::to_string(list.scanned), " scanned"});
    }
    status = text::concat({spinner_frame(app.started_at, now), "  ", label});
  } else if (list.error) {
    status = "Couldn't load more · r to retry";
    colour = palette::kError;
  } else {
    return;
  }
  put_text(buffer, pane.x + 3, pane.rows.y + line, status, pane.w - 4, Style{colour});
}

// A bar in the pane's first column over the selected row's two lines, sliding
// in half-line steps while the selection moves.
void draw_cursor_bar(const app::App& app, canvas::Buffer& buffer, const Pane& pane,
                     long long scroll, Instant now) {
  const float position = app.list.highlight.value(now) - 2.0F * static_cast<float>(scroll);
  const Rgb colour = app.focus == app::Focus::Pane ? palette::kFaint : palette::kAccent;
  const auto covered = [&](long long half_line) {
    const auto h = static_cast<float>(half_line);
    return position - 0.5F <= h && h < position + 3.5F;
  };
  for (long long j = 0; j < pane.lines; ++j) {
    const bool upper = covered(2 * j);
    const bool lower = covered(2 * j + 1);
    const char* symbol = upper && lower ? "▌" : upper ? "▘" : lower ? "▖" : nullptr;
    if (symbol) put_text(buffer, pane.x, pane.rows.y + j, symbol, 1, Style{colour});
  }
}

}  // namespace

void draw_chat_list(app::App& app, canvas::Buffer& buffer, Rect area, Instant now) {
  Pane pane{
      area.x, area.y, area.width, area.height, area.x + area.width, {}, area.height - kHeadRows};
  pane.rows = clipped_rect(pane.x, pane.y + kHeadRows, pane.w, pane.lines);

  buffer.fill_rect(area, palette::kPane);
  app.list_rect = area;
  draw_title(app, buffer, pane, now);
  if (pane.h < 5) return;
  draw_search_box(app, buffer, pane, now);

  if (app.list.chats.empty()) {
    draw_no_rows(app, buffer, pane, now);
    return;
  }
  const long long scroll = scroll_lines(app.list, pane.lines, now);
  const auto n = static_cast<long long>(app.list.chats.size());
  const long long end = std::min((scroll + pane.lines) / 2 + 1, n);
  for (long long i = scroll / 2; i < end; ++i) {
    draw_row(app, buffer, pane, static_cast<std::size_t>(i), scroll, now);
  }
  draw_status_line(app, buffer, pane, scroll, now);
  draw_cursor_bar(app, buffer, pane, scroll, now);
}

}  // namespace tui::view
