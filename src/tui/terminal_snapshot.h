#pragma once

// The last frame written to the terminal, kept packed: comparing a new frame
// with it runs for every cell of every frame, and a packed copy of a large
// window (16 bytes a cell instead of a whole Cell) keeps that comparison in
// the processor's cache.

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

class FrameSnapshot {
 public:
  // symbol: the length of a symbol of up to 5 bytes, the cell's width and the
  // symbol's bytes; any other cell is kept whole in long_cells_ and symbol
  // holds kLongCell and its index there. looks: flags, foreground and
  // background.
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
    if (packed.looks != looks(cell)) return false;
    const std::size_t size = cell.symbol.size();
    // Most symbols are one byte: a space, a letter, a digit.
    if (size == 1) [[likely]] {
      return packed.symbol == (1 | (std::uint64_t{cell.width} << 8) |
                               (std::uint64_t{static_cast<unsigned char>(cell.symbol[0])} << 16));
    }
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

  // The packed symbol word of a cell whose symbol fits: the length in the
  // lowest byte, the width in the next, then the symbol's bytes.
  static std::uint64_t inline_symbol(const char* bytes, std::size_t size, std::uint8_t width) {
    std::uint64_t word = size | (std::uint64_t{width} << 8);
    for (std::size_t i = 0; i < size; ++i) {
      word |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i + 16);
    }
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
