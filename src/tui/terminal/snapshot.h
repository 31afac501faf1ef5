#pragma once

// The last frame written to the terminal, kept as the keys of its cells
// (16 bytes a cell instead of a whole Cell) and whole copies of the few cells
// whose key does not tell them apart. Comparing a new frame with it runs for
// every frame: a row whose keys are byte for byte those of the remembered row
// is unchanged, and comparing keys row by row keeps that test cheap.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "tui/canvas/canvas.h"

namespace tui::terminal {

class FrameSnapshot {
 public:
  // Remembers frame, reusing the storage of the frame remembered before.
  void assign(const canvas::Buffer& frame);

  std::uint16_t width() const { return width_; }
  std::uint16_t height() const { return height_; }

  // The keys of the remembered cells, row-major.
  const std::vector<canvas::CellKey>& keys() const { return keys_; }

  // Whether cell, whose key is key, equals the remembered cell at index.
  bool same(std::size_t index, const canvas::CellKey& key, const canvas::Cell& cell) const {
    if (key != keys_[index]) return false;
    return key.symbol != canvas::kLongSymbolKey || long_cell(index) == cell;
  }

  // Whether cell equals the remembered cell at index.
  bool same(std::size_t index, const canvas::Cell& cell) const {
    return same(index, canvas::cell_key(cell), cell);
  }

  // Whether a remembered cell from begin up to end holds a long symbol: equal
  // keys there do not make equal cells.
  bool has_long_cell(std::size_t begin, std::size_t end) const;

 private:
  // The cells with long symbols and their indexes, in the order of the cells.
  using LongCells = std::vector<std::pair<std::size_t, canvas::Cell>>;

  // The remembered cell at index, whose key marks a long symbol.
  const canvas::Cell& long_cell(std::size_t index) const;
  // The first of long_cells_ at index or after it.
  LongCells::const_iterator first_long_cell_from(std::size_t index) const;

  std::vector<canvas::CellKey> keys_;
  LongCells long_cells_;
  std::uint16_t width_ = 0;
  std::uint16_t height_ = 0;
};

}  // namespace tui::terminal
