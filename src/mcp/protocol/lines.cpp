#include "mcp/protocol/lines.h"

#include <utility>

namespace mcp::protocol {

std::vector<Line> LineSplitter::feed(std::string_view bytes) {
  std::vector<Line> lines;
  while (!bytes.empty()) {
    const std::size_t newline = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, newline);
    if (dropping_) {
      // Nothing of the line is kept, however long it goes on.
    } else if (piece.size() > max_line_bytes_ - buffer_.size()) {
      lines.emplace_back(OverlongLine{});
      std::string().swap(buffer_);  // gives its memory back, not only its contents
      dropping_ = true;
    } else {
      buffer_.append(piece);
    }
    if (newline == std::string_view::npos) break;
    if (!dropping_) lines.emplace_back(std::exchange(buffer_, std::string()));
    dropping_ = false;
    bytes.remove_prefix(newline + 1);
  }
  return lines;
}

std::vector<Line> LineSplitter::finish() {
  std::vector<Line> lines;
  if (!dropping_ && !buffer_.empty()) lines.emplace_back(std::exchange(buffer_, std::string()));
  dropping_ = false;
  return lines;
}

}  // namespace mcp::protocol
