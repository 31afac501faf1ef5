// The key-hint bar: the keys of the focused part of the screen.

#include <span>
#include <string_view>

#include "tui/palette/palette.h"
#include "tui/text/text.h"
#include "tui/view/frame_parts.h"
#include "tui/view/pieces.h"

namespace tui::view {
namespace {

struct Hint {
  std::string_view key;
  std::string_view description;
};

constexpr Hint kListHints[] = {{"↑↓", "select"}, {"Enter", "open"}, {"/", "search"},
                               {"r", "refresh"}, {"Tab", "chat"},   {"?", "help"},
                               {"q", "quit"}};
constexpr Hint kSearchHints[] = {
    {"Enter", "open"}, {"↑↓", "select"}, {"Esc", "clear"}, {"Ctrl+U", "erase"}};
constexpr Hint kPaneHints[] = {{"↑↓", "scroll"}, {"PgUp/PgDn", "page"}, {"g/G", "top/bottom"},
                               {"r", "refresh"}, {"Esc", "chats"},      {"?", "help"},
                               {"q", "quit"}};

std::span<const Hint> hints_for(app::Focus focus) {
  switch (focus) {
    case app::Focus::Search:
      return kSearchHints;
    case app::Focus::Pane:
      return kPaneHints;
    case app::Focus::List:
      break;
  }
  return kListHints;
}

}  // namespace

void draw_key_hints(const app::App& app, canvas::Buffer& buffer) {
  const long long width = buffer.width();
  const long long row = buffer.height() - 1LL;
  buffer.fill_rect(clipped_rect(0, row, width, 1), palette::kBar);
  long long cursor = 0;
  for (const Hint& hint : hints_for(app.focus)) {
    const auto key_width = static_cast<long long>(text::str_width(hint.key));
    const auto description_width = static_cast<long long>(text::str_width(hint.description));
    if (cursor + 2 + key_width + description_width + 3 > width) break;
    put_text(buffer, cursor + 2, row, hint.key, key_width,
             canvas::Style{palette::kAccent, std::nullopt, true});
    const long long description = cursor + 2 + key_width + 1;
    put_text(buffer, description, row, hint.description, description_width,
             canvas::Style{palette::kSecondary});
    cursor = description + description_width;
  }
}

}  // namespace tui::view
