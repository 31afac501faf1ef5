#include "mtproto/utf8.h"
#include "tui/text/text.h"

namespace tui::text {

namespace utf8 = mtproto::utf8;

namespace {

bool is_removed_control(char32_t c) {
  // C0 controls (carriage return included) but tab and line feed, DEL and C1.
  if (c <= 0x08 || (c >= 0x0B && c <= 0x1F) || (c >= 0x7F && c <= 0x9F)) return true;
  // Soft hyphen, bidirectional controls and interlinear annotation controls:
  // invisible, yet they can reorder or hide what is printed around them.
  return c == 0x00AD || c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || (c >= 0xFFF9 && c <= 0xFFFB);
}

}  // namespace

std::string sanitize(std::string_view text, bool single_line) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    // Fast path: printable ASCII stays as it is.
    if (const char byte = text[pos]; byte >= 0x20 && byte <= 0x7E) {
      out.push_back(byte);
      ++pos;
      continue;
    }
    const utf8::Decoded decoded = utf8::decode(text, pos);
    const char32_t c = decoded.code_point;
    if (c == '\t') {
      out.append(single_line ? " " : "    ");
    } else if (c == '\n' || c == 0x2028 || c == 0x2029) {
      out.push_back(single_line ? ' ' : '\n');
    } else if (!is_removed_control(c)) {
      utf8::append_decoded(out, text, pos, decoded);
    }
    pos += decoded.length;
  }
  return out;
}

std::string truncate(std::string_view text, size_t max_width) {
  std::string out;
  if (str_width(text) <= max_width) {
    utf8::append_repaired(out, text);
    return out;
  }
  // Keep clusters while one column is left for the ellipsis.
  size_t width = 0;
  Graphemes graphemes(text);
  while (const auto cluster = graphemes.next()) {
    const size_t cluster_width = grapheme_width(*cluster);
    if (width + cluster_width + 1 > max_width) break;
    utf8::append_repaired(out, *cluster);
    width += cluster_width;
  }
  if (max_width > 0) out.append("\u2026");
  return out;
}

}  // namespace tui::text
