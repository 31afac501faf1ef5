#pragma once

// The off-screen grid of character cells that every view draws into; the
// terminal layer sends the difference between two frames to the terminal.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tui::canvas {

// A 24-bit colour.
struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;

  // The packed form keeps red in the lowest byte, so #0E1621 is 0x21160E.
  static constexpr Rgb from_packed(uint32_t packed) {
    return Rgb{static_cast<uint8_t>(packed & 0xFF), static_cast<uint8_t>((packed >> 8) & 0xFF),
               static_cast<uint8_t>((packed >> 16) & 0xFF)};
  }
  constexpr uint32_t packed() const {
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
           (static_cast<uint32_t>(b) << 16);
  }

  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// How text is drawn.
struct Style {
  // Absent: the buffer's default foreground.
  std::optional<Rgb> fg = std::nullopt;
  // Absent: the cell keeps the background it already has, so text drawn over
  // a filled box keeps the box colour.
  std::optional<Rgb> bg = std::nullopt;
  bool bold = false;
  bool underline = false;

  friend bool operator==(const Style&, const Style&) = default;
};

// Bits of Cell::flags. Bold lives in the low byte; underline is any bit of the
// high byte.
inline constexpr uint16_t kBoldFlag = 0x0001;
inline constexpr uint16_t kUnderlineFlag = 0x0100;

inline constexpr uint16_t style_flags(const Style& style) {
  return static_cast<uint16_t>((style.bold ? kBoldFlag : 0) |
                               (style.underline ? kUnderlineFlag : 0));
}

// The longest symbol a cell stores, in bytes.
inline constexpr size_t kMaxSymbolBytes = 32;

// One grid position.
struct Cell {
  // The grapheme cluster shown here: " " for a blank cell, empty for the right
  // half of a wide character. Always valid UTF-8, at most kMaxSymbolBytes.
  std::string symbol = " ";
  // Columns taken from here: 1, 2 for a double-width symbol, 0 for the column
  // covered by the wide symbol to its left.
  uint8_t width = 1;
  uint16_t flags = 0;
  Rgb fg;
  Rgb bg;

  bool bold() const { return (flags & kBoldFlag) != 0; }
  bool underline() const { return (flags & 0xFF00) != 0; }

  friend bool operator==(const Cell&, const Cell&) = default;
};

// A cell in 16 bytes, for telling quickly which cells of two frames differ.
// symbol: for a symbol of up to kKeySymbolBytes bytes, its bytes (the first
// in the lowest byte), then its length (bits 40 to 47) and the cell's width
// (bits 48 to 55); for a longer symbol, kLongSymbolKey. looks: flags,
// foreground and background. Cells with different keys differ; cells with
// equal keys are equal, except that two cells with long symbols must be
// compared whole.
struct CellKey {
  uint64_t symbol = 0;
  uint64_t looks = 0;

  friend bool operator==(const CellKey&, const CellKey&) = default;
};

inline constexpr size_t kKeySymbolBytes = 5;
inline constexpr uint64_t kLongSymbolKey = uint64_t{1} << 63;

namespace key_detail {

static_assert(std::is_standard_layout_v<Cell>);
static_assert(offsetof(Cell, fg) == offsetof(Cell, flags) + 2 &&
                  offsetof(Cell, bg) == offsetof(Cell, fg) + 3 && sizeof(Rgb) == 3 &&
                  sizeof(Cell::flags) == 2,
              "a cell's looks are read as the 8 bytes from flags to the end of bg");
static_assert(std::endian::native == std::endian::little,
              "a symbol's bytes are keyed by loading them as little-endian words");

// Where a key's symbol word holds the symbol's length and the cell's width.
inline constexpr int kSizeShift = 40;
inline constexpr int kWidthShift = 48;

template <typename Word>
uint64_t load(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The size (at most kKeySymbolBytes) bytes at bytes, the first in the lowest
// byte. Two loads that may overlap read them without a loop.
inline uint64_t symbol_bytes(const char* bytes, size_t size) {
  // Most symbols are one byte: a space, a letter, a digit.
  if (size == 1) return static_cast<unsigned char>(bytes[0]);
  if (size >= 4) {
    return load<uint32_t>(bytes) | (load<uint32_t>(bytes + size - 4) << (8 * (size - 4)));
  }
  if (size >= 2) {
    return load<uint16_t>(bytes) | (load<uint16_t>(bytes + size - 2) << (8 * (size - 2)));
  }
  return 0;
}

}  // namespace key_detail

// Inline: the terminal layer works keys out for whole rows.
inline CellKey cell_key(const Cell& cell) {
  CellKey key;
  // flags, fg and bg lie next to each other and fill 8 bytes: one load.
  std::memcpy(&key.looks, reinterpret_cast<const unsigned char*>(&cell) + offsetof(Cell, flags),
              sizeof key.looks);
  const size_t size = cell.symbol.size();
  key.symbol = size <= kKeySymbolBytes ? key_detail::symbol_bytes(cell.symbol.data(), size) |
                                             (uint64_t{size} << key_detail::kSizeShift) |
                                             (uint64_t{cell.width} << key_detail::kWidthShift)
                                       : kLongSymbolKey;
  return key;
}

// Covers columns x to x + width - 1 and rows y to y + height - 1.
struct Rect {
  uint16_t x = 0;
  uint16_t y = 0;
  uint16_t width = 0;
  uint16_t height = 0;

  friend bool operator==(const Rect&, const Rect&) = default;
};

// A styled piece of text.
struct Span {
  std::string text;
  Style style;

  friend bool operator==(const Span&, const Span&) = default;
};

// Row-major grid: the cell at column x, row y is cells()[y * width() + x].
// Text writing keeps wide characters paired (a width-2 cell is followed in the
// same row by a width-0 cell); fill_rect blanks cells without looking at their
// neighbours.
class Buffer {
 public:
  // An empty buffer, then reset() with the same arguments.
  Buffer(uint16_t width, uint16_t height, Rgb fg, Rgb bg);

  // Makes the grid width x height with every cell blank in fg on bg, and fg
  // the default foreground. Reuses the cells and their symbol storage.
  void reset(uint16_t width, uint16_t height, Rgb fg, Rgb bg);

  // Writes text from column x on row y, using at most max_width columns and
  // never past the right edge; returns the number of columns advanced.
  // Zero-width clusters leave no trace; a wide cluster with only one column
  // left becomes one styled space.
  uint16_t put_str(uint16_t x, uint16_t y, std::string_view text, uint16_t max_width,
                   const Style& style);

  // Sets one cell to a symbol of display width w (1 or 2) and repairs wide
  // characters whose other half it overwrites. A wide symbol in the last
  // column is stored with width 1.
  void set_cell(uint16_t x, uint16_t y, std::string_view symbol, uint8_t w, const Style& style);

  // Blanks every cell of the rectangle inside the buffer: default foreground,
  // colour as background.
  void fill_rect(Rect rect, Rgb colour);

  // Moves both colours of every cell of the rectangle inside the buffer
  // towards colour; amount is how much of the old colour remains (1 leaves
  // cells unchanged, 0 paints them with colour).
  void fade_rect(Rect rect, Rgb colour, float amount);

  uint16_t width() const { return width_; }
  uint16_t height() const { return height_; }
  Rgb fg() const { return fg_; }
  const std::vector<Cell>& cells() const { return cells_; }

  // Row y (y < height()), width() cells.
  std::span<const Cell> row(uint16_t y) const {
    return std::span<const Cell>(cells_).subspan(static_cast<size_t>(y) * width_, width_);
  }

  // The key of every cell, row-major like cells(); kept up to date by the
  // drawing operations above. The keys of row y are valid only while
  // row_keys_current(y).
  const std::vector<CellKey>& keys() const { return keys_; }
  // False from the moment a cell of row y (y < height()) was handed out for
  // changing (the non-const cell()) until the next reset(): the row's keys
  // may then be out of date.
  bool row_keys_current(uint16_t y) const { return !stale_rows_[y]; }

  // Nothing when x >= width() or y >= height().
  const Cell* cell(uint16_t x, uint16_t y) const {
    return x < width_ && y < height_ ? &cells_[static_cast<size_t>(y) * width_ + x] : nullptr;
  }
  // A cell changed through the pointer is no longer described by keys(),
  // which makes its row's difference from the previous frame slower to find;
  // the pointer is good until the next reset().
  Cell* cell(uint16_t x, uint16_t y) {
    if (x >= width_ || y >= height_) return nullptr;
    stale_rows_[y] = true;
    return &cells_[static_cast<size_t>(y) * width_ + x];
  }

 private:
  // Brings the key of the cell at index i up to date after a change.
  void update_key(size_t i);

  std::vector<Cell> cells_;
  std::vector<CellKey> keys_;
  // One flag a row: whether a cell of the row was handed out for changing.
  std::vector<bool> stale_rows_;
  uint16_t width_ = 0;
  uint16_t height_ = 0;
  Rgb fg_;
};

// Linear interpolation: t = 0 gives from, t = 1 gives to; t is clamped to
// [0, 1] and each channel is rounded with halves away from zero.
Rgb lerp_rgb(Rgb from, Rgb to, float t);

}  // namespace tui::canvas
