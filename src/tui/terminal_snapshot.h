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
  // Remembers frame, reusing the storage of the frame remembered before.
  void assign(const canvas::Buffer& frame);

  std::uint16_t width() const { return width_; }
  std::uint16_t height() const { return height_; }

  // Whether cell equals the remembered cell at index (row-major): the same
  // symbol, width, both bytes of flags, foreground and background.
  bool same(std::size_t index, const canvas::Cell& cell) const {
    const Packed& packed = cells_[index];
    if (packed.looks != looks(cell)) return false;
    const std::size_t size = cell.symbol.size();
    if (size <= kInlineSymbolBytes && cell.width <= kMaxInlineWidth) [[likely]] {
      if (packed.symbol >> 56 != (size | (std::size_t{cell.width} << 3))) return false;
      // Most symbols are one byte: a space, a letter, a digit.
      if (size == 1) {
        return static_cast<unsigned char>(packed.symbol) ==
               static_cast<unsigned char>(cell.symbol[0]);
      }
      return packed.symbol == inline_symbol(cell.symbol.data(), size, cell.width);
    }
    // Packing is canonical: a cell is kept whole exactly when it does not fit.
    return (packed.symbol & kLongCell) != 0 && long_cells_[packed.symbol & ~kLongCell] == cell;
  }

 private:
  // symbol: a symbol of up to 7 bytes with its length and the cell's width in
  // the top byte; any other cell is kept whole in long_cells_ and symbol holds
  // kLongCell and its index there. looks: flags, foreground and background.
  struct Packed {
    std::uint64_t symbol;
    std::uint64_t looks;
  };

  static constexpr std::uint64_t kLongCell = std::uint64_t{1} << 63;
  static constexpr std::size_t kInlineSymbolBytes = 7;
  static constexpr unsigned kMaxInlineWidth = 15;

  // The packed symbol word of a cell whose symbol and width fit: the symbol's
  // bytes from the lowest byte up, then in the top byte the length (bits 0-2)
  // and the width (bits 3-6). Bit 7 of the top byte stays clear.
  static std::uint64_t inline_symbol(const char* bytes, std::size_t size, std::uint8_t width) {
    std::uint64_t word = static_cast<std::uint64_t>(size | (std::size_t{width} << 3)) << 56;
    for (std::size_t i = 0; i < size; ++i) {
      word |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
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
