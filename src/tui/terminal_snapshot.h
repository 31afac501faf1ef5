#pragma once

// The last frame written to the terminal, kept packed: comparing a new frame
// with it runs for every cell of every frame, and a packed copy of a large
// window (16 bytes a cell instead of a whole Cell) keeps that comparison in
// the processor's cache.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "tui/canvas.h"

namespace tui::terminal {

static_assert(std::is_standard_layout_v<canvas::Cell>);
static_assert(offsetof(canvas::Cell, fg) == offsetof(canvas::Cell, flags) + 2 &&
                  offsetof(canvas::Cell, bg) == offsetof(canvas::Cell, fg) + 3 &&
                  sizeof(canvas::Rgb) == 3 && sizeof(canvas::Cell::flags) == 2,
              "a cell's looks are read as the 8 bytes from flags to the end of bg");
static_assert(std::endian::native == std::endian::little,
              "a symbol's bytes are packed by loading them as little-endian words");

class FrameSnapshot {
 public:
  // symbol: for a symbol of up to 5 bytes, its bytes, then its length (bits
  // 40 to 47) and the cell's width (bits 48 to 55); any other cell is kept
  // whole in long_cells_ and symbol holds kLongCell and its index there.
  // looks: flags, foreground and background.
  struct Packed {
    std::uint64_t symbol;
    std::uint64_t looks;
  };

  // Remembers frame, reusing the storage of the frame remembered before.
  void assign(const canvas::Buffer& frame);

  std::uint16_t width() const { return width_; }
  std::uint16_t height() const { return height_; }

  // The remembered cells, row-major.
  const std::vector<Packed>& cells() const { return cells_; }

  // Whether cell equals the remembered cell packed (one of cells()): the same
  // symbol, width, both bytes of flags, foreground and background.
  bool same(const Packed& packed, const canvas::Cell& cell) const {
    return same_narrow_one_byte(packed, cell) || same_other(packed, cell);
  }

  // Whether cell holds a one-byte symbol of width 1 (a space, a letter, a
  // digit: most cells of a frame) and equals the remembered cell packed.
  // False leaves the question open for the other cells: same_other() settles
  // it. A handful of loads and compares, no packing of the cell: this test
  // runs for nearly every cell of every frame.
  static bool same_narrow_one_byte(const Packed& packed, const canvas::Cell& cell) {
    if (cell.symbol.size() != 1 || cell.width != 1) return false;
    const auto first = static_cast<unsigned char>(cell.symbol.data()[0]);
    return packed.symbol == (first | kNarrowOneByte) && packed.looks == looks(cell);
  }

  // same() for the cells that same_narrow_one_byte() does not settle: a
  // symbol of another length or a cell of another width.
  bool same_other(const Packed& packed, const canvas::Cell& cell) const {
    if (packed.looks != looks(cell)) return false;
    const std::size_t size = cell.symbol.size();
    if (size <= kInlineSymbolBytes) {
      return packed.symbol == inline_symbol(cell.symbol.data(), size, cell.width);
    }
    // Packing is canonical: a cell is kept whole exactly when it does not fit.
    return (packed.symbol & kLongCell) != 0 && long_cells_[packed.symbol & ~kLongCell] == cell;
  }

  // Whether cell equals the remembered cell at index.
  bool same(std::size_t index, const canvas::Cell& cell) const { return same(cells_[index], cell); }

 private:
  static constexpr std::uint64_t kLongCell = std::uint64_t{1} << 63;
  // Five bytes hold any single character and leave the top byte, and so the
  // long-cell bit, clear.
  static constexpr std::size_t kInlineSymbolBytes = 5;
  static constexpr int kSizeShift = 40;
  static constexpr int kWidthShift = 48;
  // The symbol word of a one-byte symbol of width 1, less the byte.
  static constexpr std::uint64_t kNarrowOneByte =
      (std::uint64_t{1} << kSizeShift) | (std::uint64_t{1} << kWidthShift);

  // The packed symbol word of a cell whose symbol fits.
  static std::uint64_t inline_symbol(const char* bytes, std::size_t size, std::uint8_t width) {
    return symbol_bytes(bytes, size) | (std::uint64_t{size} << kSizeShift) |
           (std::uint64_t{width} << kWidthShift);
  }

  // The size (at most 5) bytes at bytes, the first in the lowest byte. Two
  // loads that may overlap read them without a loop.
  static std::uint64_t symbol_bytes(const char* bytes, std::size_t size) {
    if (size >= 4)
      return load<std::uint32_t>(bytes) |
             (load<std::uint32_t>(bytes + size - 4) << (8 * (size - 4)));
    if (size >= 2)
      return load<std::uint16_t>(bytes) |
             (load<std::uint16_t>(bytes + size - 2) << (8 * (size - 2)));
    return size == 1 ? static_cast<unsigned char>(bytes[0]) : 0;
  }

  template <typename Word>
  static std::uint64_t load(const char* bytes) {
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
  }

  // flags, fg and bg lie next to each other in a Cell and fill 8 bytes: one
  // load reads all three.
  static std::uint64_t looks(const canvas::Cell& cell) {
    std::uint64_t word;
    std::memcpy(&word,
                reinterpret_cast<const unsigned char*>(&cell) + offsetof(canvas::Cell, flags),
                sizeof word);
    return word;
  }

  std::vector<Packed> cells_;
  std::vector<canvas::Cell> long_cells_;
  std::uint16_t width_ = 0;
  std::uint16_t height_ = 0;
};

}  // namespace tui::terminal
