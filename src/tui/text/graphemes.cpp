#include "mtproto/utf8.h"
#include "tui/text/tables.h"
#include "tui/text/text.h"

namespace tui::text {

namespace utf8 = mtproto::utf8;

std::optional<std::string_view> Graphemes::next() {
  if (rest_.empty()) return std::nullopt;

  // Fast path: an ASCII character followed by another (or by nothing) is a
  // cluster of its own, since nothing below U+0300 joins a cluster.
  if (static_cast<unsigned char>(rest_[0]) < 0x80 &&
      (rest_.size() == 1 || static_cast<unsigned char>(rest_[1]) < 0x80)) {
    const std::string_view cluster = rest_.substr(0, 1);
    rest_.remove_prefix(1);
    return cluster;
  }

  const utf8::Decoded first = utf8::decode(rest_, 0);
  const bool pictographic = is_pictographic(first.code_point);
  int regional_indicators = is_regional_indicator(first.code_point) ? 1 : 0;
  char32_t previous = first.code_point;
  size_t end = first.length;

  while (end < rest_.size()) {
    const utf8::Decoded decoded = utf8::decode(rest_, end);
    const char32_t c = decoded.code_point;
    bool joins;
    if (previous == kZeroWidthJoiner) {
      joins = pictographic && is_pictographic(c);
    } else {
      joins = is_skin_tone_modifier(c) || (c >= 0x0300 && in_zero_width_table(c)) ||
              (regional_indicators == 1 && is_regional_indicator(c));
    }
    if (!joins) break;
    if (is_regional_indicator(c)) ++regional_indicators;
    previous = c;
    end += decoded.length;
  }

  const std::string_view cluster = rest_.substr(0, end);
  rest_.remove_prefix(end);
  return cluster;
}

}  // namespace tui::text
