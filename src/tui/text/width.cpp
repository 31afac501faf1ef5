#include <algorithm>

#include "mtproto/utf8.h"
#include "tui/text/tables.h"
#include "tui/text/text.h"

namespace tui::text {

namespace utf8 = mtproto::utf8;

uint8_t char_width(char32_t c) {
  // Fast path: below the combining marks only the controls are zero-width.
  if (c < 0x0300) return c < 0x0020 || (c >= 0x007F && c <= 0x009F) ? 0 : 1;
  // 3099-309A are in both tables; the zero-width table wins.
  if (in_zero_width_table(c)) return 0;
  if (in_wide_table(c)) return 2;
  return 1;
}

uint8_t grapheme_width(std::string_view cluster) {
  if (cluster.empty()) return 0;
  const utf8::Decoded first = utf8::decode(cluster, 0);
  const uint8_t width = char_width(first.code_point);
  if (width != 1) return width;

  const std::string_view rest = cluster.substr(first.length);
  if (is_regional_indicator(first.code_point)) return rest.empty() ? 1 : 2;

  // Variation selector 16 and the keycap ask for the picture form, which only
  // pictographs and keycap bases have.
  for (size_t pos = 0; pos < rest.size();) {
    const utf8::Decoded decoded = utf8::decode(rest, pos);
    if (decoded.code_point == kVariationSelector16 ||
        decoded.code_point == kCombiningEnclosingKeycap) {
      const char32_t f = first.code_point;
      const bool takes_picture =
          is_pictographic(f) || (f >= '0' && f <= '9') || f == '*' || f == '#';
      return takes_picture ? 2 : 1;
    }
    pos += decoded.length;
  }
  return 1;
}

size_t str_width(std::string_view text) {
  // Fast path: printable ASCII takes one column a byte.
  if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; })) {
    return text.size();
  }
  size_t width = 0;
  Graphemes graphemes(text);
  while (const auto cluster = graphemes.next()) width += grapheme_width(*cluster);
  return width;
}

}  // namespace tui::text
