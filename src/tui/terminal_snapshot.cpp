#include "tui/terminal_snapshot.h"

namespace tui::terminal {

void FrameSnapshot::assign(const canvas::Buffer& frame) {
  width_ = frame.width();
  height_ = frame.height();
  const std::vector<canvas::Cell>& cells = frame.cells();
  cells_.resize(cells.size());
  long_cells_.clear();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const canvas::Cell& cell = cells[i];
    std::uint64_t symbol;
    if (cell.symbol.size() <= kInlineSymbolBytes) {
      symbol = inline_symbol(cell.symbol.data(), cell.symbol.size(), cell.width);
    } else {
      symbol = kLongCell | long_cells_.size();
      long_cells_.push_back(cell);
    }
    cells_[i] = Packed{symbol, looks(cell)};
  }
}

}  // namespace tui::terminal
