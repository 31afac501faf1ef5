#include "tui/terminal/frame.h"

#include <charconv>
#include <cstring>

#include "mtproto/utf8.h"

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

// Sends cells one at a time, moving the cursor and changing the style only
// where needed.
class CellWriter {
 public:
  CellWriter(std::string& out, ColorMode mode) : out_(out), mode_(mode) {}

  void write(const Cell& cell, std::size_t row, std::size_t column) {
    const Position here{row, column};
    if (cursor_ != here) append_move(out_, here);
    const TextStyle style{cell.bold(), cell.underline(), cell.fg, cell.bg};
    if (!style_written_ || last_style_ != style) {
      append_style(out_, style, mode_);
      last_style_ = style;
      style_written_ = true;
    }
    if (cell.symbol.empty()) {
      out_ += ' ';
    } else {
      out_ += cell.symbol;
    }
    if (advances_predictably(cell.symbol)) {
      cursor_ = Position{row, column + cell.width};
    } else {
      cursor_ = kUnknownPosition;
    }
  }

 private:
  std::string& out_;
  ColorMode mode_;
  Position cursor_ = kUnknownPosition;
  bool style_written_ = false;
  TextStyle last_style_{};
};

void write_all(const Buffer& frame, ColorMode mode, std::string& out) {
  CellWriter writer(out, mode);
  const std::size_t width = frame.width();
  const Cell* cells = frame.cells().data();
  for (std::size_t r = 0; r < frame.height(); ++r) {
    const std::size_t row_start = r * width;
    const Cell* row = cells + row_start;
    for (std::size_t c = 0; c < width; ++c) {
      const Cell& cell = row[c];
      // The right half of a wide character is covered by the character.
      if (cell.width != 0) writer.write(cell, r, c);
    }
  }
}

// Whether row r of frame equals the remembered row. Most rows of a frame
// are unchanged, and this settles each one by its keys alone: compared in
// bulk, or worked out afresh for a row whose cells were changed behind them.
// Rows with long symbols are left to the comparison cell by cell.
bool row_unchanged(const FrameSnapshot& previous, const Buffer& frame, std::uint16_t r) {
  const std::size_t begin = std::size_t{r} * frame.width();
  const std::size_t end = begin + frame.width();
  if (previous.has_long_cell(begin, end)) return false;
  const canvas::CellKey* const remembered = previous.keys().data();
  if (frame.row_keys_current(r)) {
    return std::memcmp(frame.keys().data() + begin, remembered + begin,
                       frame.width() * sizeof(canvas::CellKey)) == 0;
  }
  const Cell* const cells = frame.cells().data();
  for (std::size_t i = begin; i < end; ++i) {
    if (canvas::cell_key(cells[i]) != remembered[i]) return false;
  }
  return true;
}

void write_changes(const FrameSnapshot& previous, const Buffer& frame, ColorMode mode,
                   std::string& out) {
  CellWriter writer(out, mode);
  const std::size_t width = frame.width();
  const Cell* const cells = frame.cells().data();
  for (std::uint16_t r = 0; r < frame.height(); ++r) {
    if (row_unchanged(previous, frame, r)) continue;
    const bool keys_current = frame.row_keys_current(r);
    const auto same = [&](std::size_t i) {
      const canvas::CellKey key = keys_current ? frame.keys()[i] : canvas::cell_key(cells[i]);
      return previous.same(i, key, cells[i]);
    };
    const std::size_t row_start = std::size_t{r} * width;
    for (std::size_t c = 0; c < width; ++c) {
      const std::size_t i = row_start + c;
      const Cell& cell = cells[i];
      if (same(i)) {
        if (cell.width != 2) continue;
        // A wide character is sent again when its right half changed.
        if (c + 1 == width || same(i + 1)) continue;
      }
      // The right half of a wide character is covered by the character.
      if (cell.width != 0) writer.write(cell, r, c);
    }
  }
}

}  // namespace

bool advances_predictably(std::string_view symbol) {
  if (symbol.empty()) return true;
  const mtproto::utf8::Decoded decoded = mtproto::utf8::decode(symbol, 0);
  return decoded.valid && decoded.length == symbol.size() &&
         in_predictable_range(decoded.code_point);
}

void encode_frame(const FrameSnapshot* previous, const Buffer& frame, ColorMode mode,
                  std::string& out) {
  out.clear();
  const bool differential = previous != nullptr && previous->width() == frame.width() &&
                            previous->height() == frame.height();
  out += kBeginUpdate;
  if (!differential) out += kClearScreen;

  if (differential) {
    write_changes(*previous, frame, mode, out);
  } else {
    write_all(frame, mode, out);
  }
  out += kEndUpdate;
}

}  // namespace tui::terminal
