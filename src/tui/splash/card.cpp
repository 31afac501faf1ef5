// The boxed card of the NotSignedIn and Error screens.

#include <algorithm>
#include <string>
#include <vector>

#include "tui/canvas/placement.h"
#include "tui/palette/palette.h"
#include "tui/splash/splash.h"
#include "tui/text/text.h"

namespace tui::splash {
namespace {

constexpr long long kMinWrap = 10;
constexpr long long kMaxWrap = 64;
constexpr std::size_t kMaxBodyLines = 6;

}  // namespace

void draw_card(canvas::Buffer& buffer, canvas::Rect area, std::uint16_t y, std::string_view title,
               canvas::Rgb title_colour, std::string_view body, std::string_view hint) {
  using canvas::put_text;
  using canvas::Style;
  const long long wrap_width =
      std::clamp<long long>(std::max(area.width - 8, 0), kMinWrap, kMaxWrap);
  std::vector<std::string> lines =
      text::wrap_plain(text::sanitize(body, true), static_cast<std::size_t>(wrap_width));
  if (lines.size() > kMaxBodyLines) lines.resize(kMaxBodyLines);
  const auto count = static_cast<long long>(lines.size());

  std::size_t widest = std::max(text::str_width(title), text::str_width(hint));
  for (const std::string& line : lines) widest = std::max(widest, text::str_width(line));
  const long long m = std::min(wrap_width, static_cast<long long>(widest));
  const long long bx = area.x + std::max((area.width - (m + 6)) / 2, 0LL);

  const std::string dashes = text::repeat("─", m + 4);
  const Style border{palette::kSeparator};
  put_text(buffer, bx, y, text::concat({"╭", dashes, "╮"}), m + 6, border);
  put_text(buffer, bx, y + count + 5, text::concat({"╰", dashes, "╯"}), m + 6, border);
  for (long long j = 1; j <= count + 4; ++j) {
    put_text(buffer, bx, y + j, "│", 1, border);
    put_text(buffer, bx + m + 5, y + j, "│", 1, border);
  }
  buffer.fill_rect(canvas::clipped_rect(bx + 1, y + 1, m + 4, count + 4), palette::kPane);

  put_text(buffer, bx + 3, y + 1, title, m, Style{title_colour, std::nullopt, true});
  for (long long k = 0; k < count; ++k) {
    put_text(buffer, bx + 3, y + 3 + k, lines[static_cast<std::size_t>(k)], m,
             Style{palette::kSecondary});
  }
  put_text(buffer, bx + 3, y + count + 4, hint, m, Style{palette::kAccent});
}

}  // namespace tui::splash
