#include "tui/terminal/snapshot.h"

#include <algorithm>

namespace tui::terminal {

void FrameSnapshot::assign(const canvas::Buffer& frame) {
  width_ = frame.width();
  height_ = frame.height();
  const std::vector<canvas::Cell>& cells = frame.cells();
  keys_ = frame.keys();
  for (std::uint16_t y = 0; y < height_; ++y) {
    if (frame.row_keys_current(y)) continue;
    // A row whose cells were changed behind their keys.
    const std::size_t begin = std::size_t{y} * width_;
    std::transform(cells.begin() + begin, cells.begin() + begin + width_, keys_.begin() + begin,
                   canvas::cell_key);
  }
  long_cells_.clear();
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i].symbol == canvas::kLongSymbolKey) long_cells_.emplace_back(i, cells[i]);
  }
}

bool FrameSnapshot::has_long_cell(std::size_t begin, std::size_t end) const {
  const auto first = first_long_cell_from(begin);
  return first != long_cells_.end() && first->first < end;
}

const canvas::Cell& FrameSnapshot::long_cell(std::size_t index) const {
  return first_long_cell_from(index)->second;
}

FrameSnapshot::LongCells::const_iterator FrameSnapshot::first_long_cell_from(
    std::size_t index) const {
  return std::lower_bound(
      long_cells_.begin(), long_cells_.end(), index,
      [](const LongCells::value_type& entry, std::size_t i) { return entry.first < i; });
}

}  // namespace tui::terminal
