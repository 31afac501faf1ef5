#include "tui/terminal_frame.h"

#include <charconv>
#include <cstdint>
#include <span>

#include "tui/utf8_repair.h"

namespace tui::terminal {
namespace {

using canvas::Buffer;
using canvas::Cell;
using canvas::Rgb;

constexpr std::string_view kBeginUpdate = "\x1b[?2026h";
constexpr std::string_view kEndUpdate = "\x1b[0m\x1b[?2026l";
constexpr std::string_view kClearScreen = "\x1b[0m\x1b[H\x1b[2J";

struct Position {
  std::size_t row;
  std::size_t column;
  friend bool operator==(const Position&, const Position&) = default;
};

// No cell is ever written here, so a cursor known to be nowhere never matches.
constexpr Position kUnknownPosition{SIZE_MAX, SIZE_MAX};

struct TextStyle {
  bool bold;
  bool underline;
  Rgb fg;
  Rgb bg;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

void append_number(std::string& out, std::size_t n) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, result.ptr);
}

void append_move(std::string& out, Position to) {
  out += "\x1b[";
  append_number(out, to.row + 1);
  out += ';';
  append_number(out, to.column + 1);
  out += 'H';
}

void append_colour(std::string& out, std::string_view ground, Rgb colour, ColorMode mode) {
  out += ground;
  if (mode == ColorMode::TrueColor) {
    out += ";2;";
    append_number(out, colour.r);
    out += ';';
    append_number(out, colour.g);
    out += ';';
    append_number(out, colour.b);
  } else {
    out += ";5;";
    append_number(out, ansi256_index(colour));
  }
}

void append_style(std::string& out, const TextStyle& style, ColorMode mode) {
  out += "\x1b[0";
  if (style.bold) out += ";1";
  if (style.underline) out += ";4";
  append_colour(out, ";38", style.fg, mode);
  append_colour(out, ";48", style.bg, mode);
  out += 'm';
}

bool in_predictable_range(char32_t c) {
  return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0x2FF) || (c >= 0x370 && c <= 0x52F) ||
         (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E) ||
         (c >= 0x2190 && c <= 0x21FF) || (c >= 0x2500 && c <= 0x25FF) ||
         (c >= 0x2800 && c <= 0x28FF);
}

// The cells' equality, cheapest fields first: most cells of a frame are
// unchanged, and this comparison runs for every one of them.
bool same_cell(const Cell& a, const Cell& b) {
  if (a.width != b.width || a.flags != b.flags || !(a.fg == b.fg) || !(a.bg == b.bg)) {
    return false;
  }
  const std::size_t size = a.symbol.size();
  if (size != b.symbol.size()) return false;
  const char* left = a.symbol.data();
  const char* right = b.symbol.data();
  for (std::size_t i = 0; i < size; ++i) {
    if (left[i] != right[i]) return false;
  }
  return true;
}

// Whether the cell at column must be sent, given the terminal shows previous.
// The right half of a wide character is never sent itself: the wide
// character is sent again when its right half changed.
bool needs_writing(std::span<const Cell> row, std::span<const Cell> previous_row,
                   std::size_t column) {
  if (!same_cell(row[column], previous_row[column])) return true;
  if (row[column].width != 2) return false;
  const std::size_t right = column + 1;
  return right < row.size() && !same_cell(row[right], previous_row[right]);
}

}  // namespace

bool advances_predictably(std::string_view symbol) {
  if (symbol.empty()) return true;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(symbol.data());
  if (symbol.size() == 1) return bytes[0] < 0x80 && in_predictable_range(bytes[0]);
  const auto c = decode_utf8_char(std::span(bytes, symbol.size()));
  return c.has_value() && in_predictable_range(*c);
}

void encode_frame(const Buffer* previous, const Buffer& frame, ColorMode mode, std::string& out) {
  out.clear();
  const bool differential = previous != nullptr && previous->width() == frame.width() &&
                            previous->height() == frame.height();
  out += kBeginUpdate;
  if (!differential) out += kClearScreen;

  Position cursor = kUnknownPosition;
  bool style_written = false;
  TextStyle last_style{};
  for (std::uint16_t r = 0; r < frame.height(); ++r) {
    const std::span<const Cell> row = frame.row(r);
    const std::span<const Cell> previous_row =
        differential ? previous->row(r) : std::span<const Cell>();
    for (std::size_t c = 0; c < row.size(); ++c) {
      const Cell& cell = row[c];
      if (cell.width == 0) continue;
      if (differential && !needs_writing(row, previous_row, c)) continue;

      const Position here{r, c};
      if (cursor != here) append_move(out, here);
      const TextStyle style{cell.bold(), cell.underline(), cell.fg, cell.bg};
      if (!style_written || last_style != style) {
        append_style(out, style, mode);
        last_style = style;
        style_written = true;
      }
      if (cell.symbol.empty()) {
        out += ' ';
      } else {
        out += cell.symbol;
      }
      if (advances_predictably(cell.symbol)) {
        cursor = Position{r, c + cell.width};
      } else {
        cursor = kUnknownPosition;
      }
    }
  }
  out += kEndUpdate;
}

}  // namespace tui::terminal
