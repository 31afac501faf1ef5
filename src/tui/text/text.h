#pragma once

// Text measurement for the terminal UI: how many columns text takes, how it
// splits into grapheme clusters, how untrusted text is made safe to print, and
// how it is cut or wrapped to a width. Pure functions with their own width
// tables; neither the terminal nor the locale is consulted.
//
// Input may be any bytes: an invalid UTF-8 subpart is measured as one U+FFFD
// (one column), and every string these functions return is valid UTF-8 with
// such subparts replaced by U+FFFD.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tui::text {

// Columns a code point takes: 0 (controls, combining marks, joiners), 1 or 2
// (wide and fullwidth characters, emoji shown as pictures).
uint8_t char_width(char32_t c);

// Columns a grapheme cluster takes: 0, 1 or 2. A flag, an emoji with variation
// selector 16 and a keycap take 2.
uint8_t grapheme_width(std::string_view cluster);

// The sum of the widths of the clusters of text.
size_t str_width(std::string_view text);

// Splits text into grapheme clusters by a simplified rule: a base character
// takes its combining marks, an emoji its variation selectors, skin tones and
// zero-width-joiner sequences of pictographs, and a regional indicator pairs
// with exactly one more. Carriage return plus line feed is two clusters.
class Graphemes {
 public:
  explicit Graphemes(std::string_view text) : rest_(text) {}

  // The next cluster, a slice of the text, or nothing at the end.
  std::optional<std::string_view> next();

  // The part not yet consumed.
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

// Makes untrusted text safe to print: removes control characters and
// bidirectional and annotation controls; a tab becomes four spaces, line
// breaks become line feeds. With single_line, a tab and each line break
// become one space.
std::string sanitize(std::string_view text, bool single_line);

// Text cut to at most max_width columns; a cut text ends in "…".
std::string truncate(std::string_view text, size_t max_width);

enum class Kind : uint8_t { Plain = 0, Link = 1, Mention = 2 };

// A piece of a wrapped line. Neighbouring pieces of a line differ in kind.
struct Piece {
  std::string text;
  Kind kind = Kind::Plain;

  friend bool operator==(const Piece&, const Piece&) = default;
};

using Line = std::vector<Piece>;

// Wraps text into lines of at most width columns (a width of 0 counts as 1),
// breaking at white space and at line feeds, splitting words longer than a
// line by clusters, and marking links and mentions. A cluster wider than the
// width stands alone on its line. Always at least one line.
std::vector<Line> wrap(std::string_view text, size_t width);

// The lines of wrap() as plain text.
std::vector<std::string> wrap_plain(std::string_view text, size_t width);

// The parts one after the other. (Spelled out with += rather than +, which
// trips GCC 12's false -Wrestrict when a literal comes first.)
inline std::string concat(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text += part;
  return text;
}

// piece written count times (none when count is 0 or less).
inline std::string repeat(std::string_view piece, long long count) {
  std::string text;
  if (count > 0) text.reserve(piece.size() * static_cast<size_t>(count));
  for (long long i = 0; i < count; ++i) text += piece;
  return text;
}

// Whether the code point is alphabetic or numeric (the Unicode Alphabetic
// property, or a number of any kind).
bool is_alphanumeric(char32_t c);

// The slot 0 to 6 of a typed chat ID ("user:42") in the seven-colour name
// palette: the number after the last colon modulo 7, or 0 when that is not an
// unsigned 64-bit decimal number.
uint8_t name_color_index(std::string_view id);

}  // namespace tui::text
