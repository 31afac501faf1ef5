#include "mcp/protocol/lines.h"

#include <utility>

namespace mcp::protocol {

std::vector<std::string> LineSplitter::feed(std::string_view bytes) {
  buffer_.append(bytes);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = buffer_.find('\n', scanned_)) != std::string::npos;) {
    lines.push_back(buffer_.substr(start, end - start));
    start = end + 1;
    scanned_ = start;
  }
  buffer_.erase(0, start);
  scanned_ = buffer_.size();
  return lines;
}

std::optional<std::string> LineSplitter::finish() {
  scanned_ = 0;
  if (buffer_.empty()) return std::nullopt;
  return std::exchange(buffer_, std::string());
}

}  // namespace mcp::protocol
