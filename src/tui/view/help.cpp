// The help overlay: a box of keys over the dimmed screen.

#include <string>

#include "tui/app/durations.h"
#include "tui/palette/palette.h"
#include "tui/text/text.h"
#include "tui/view/frame_parts.h"
#include "tui/view/pieces.h"

namespace tui::view {
namespace {

struct Entry {
  std::string_view keys;
  std::string_view description;
};

constexpr Entry kEntries[] = {
    {"↑ ↓  j k", "move through chats, scroll a chat"},
    {"Enter  →", "open the selected chat"},
    {"/", "search chats by name or @username"},
    {"Tab", "switch between the list and the chat"},
    {"PgUp PgDn", "page up / down"},
    {"g  G", "jump to the top / bottom"},
    {"r", "refresh the list or the open chat"},
    {"Esc", "back to the list, clear the search"},
    {"?", "this help"},
    {"q  Ctrl+C", "quit"},
    {"mouse", "click to open, wheel to scroll"},
};

constexpr std::string_view kFootnote = "Opening a chat sends read receipts, as in Telegram.";
constexpr long long kMaxWidth = 60;
constexpr long long kMaxHeight = 17;
constexpr long long kKeysWidth = 14;
// At full opening the screen behind keeps this much of its colour.
constexpr float kDim = 0.55F;

}  // namespace

void draw_help(const app::App& app, canvas::Buffer& buffer, anim::Instant now) {
  const float u = anim::ease_out(anim::progress(*app.help_opened_at, now, app::kHelpEntrance));
  const long long width = buffer.width();
  const long long height = buffer.height();
  buffer.fade_rect(canvas::Rect{0, 0, buffer.width(), buffer.height()}, palette::kScreen,
                   1.0F - kDim * u);

  const long long bw = std::min(width - 4, kMaxWidth);
  const long long bh = std::min(height - 2, kMaxHeight);
  const long long x0 = (width - bw) / 2;
  const long long y0 = (height - bh) / 2;
  const canvas::Style border{palette::kHelpBorder};
  const std::string line = text::repeat("─", bw - 2);
  put_text(buffer, x0, y0, text::concat({"╭", line, "╮"}), bw, border);
  put_text(buffer, x0, y0 + bh - 1, text::concat({"╰", line, "╯"}), bw, border);
  for (long long row = y0 + 1; row < y0 + bh - 1; ++row) {
    put_text(buffer, x0, row, "│", 1, border);
    put_text(buffer, x0 + bw - 1, row, "│", 1, border);
  }
  buffer.fill_rect(clipped_rect(x0 + 1, y0 + 1, bw - 2, bh - 2), palette::kPane);
  put_text(buffer, x0 + 3, y0, " Keys ", bw, canvas::Style{palette::kAccent, std::nullopt, true});

  long long row = y0 + 2;
  for (const Entry& entry : kEntries) {
    if (row >= y0 + bh - 2) break;
    put_text(buffer, x0 + 3, row, entry.keys, kKeysWidth,
             canvas::Style{palette::kAccent, std::nullopt, true});
    put_text(buffer, x0 + 18, row, entry.description, bw - 20, canvas::Style{palette::kText});
    ++row;
  }
  put_text(buffer, x0 + 3, y0 + bh - 2, kFootnote, bw - 5, canvas::Style{palette::kFaint});
  buffer.fade_rect(clipped_rect(x0, y0, bw, bh), palette::kScreen, u);
}

}  // namespace tui::view
