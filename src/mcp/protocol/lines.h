#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The framing of the peer's stream: one message per line, cut at '\n'. Kept apart from the
// reading thread so that any byte stream, cut in any pieces, can be checked against it.
namespace mcp::protocol {

class LineSplitter {
 public:
  // Appends the stream's next bytes; returns the lines they complete, without their newlines.
  std::vector<std::string> feed(std::string_view bytes);
  // At the end of the stream: the last line when it has no newline (an empty rest is no line).
  std::optional<std::string> finish();

 private:
  std::string buffer_;
  // Where the search for the next newline goes on, so a long line is not searched again with
  // every piece of it.
  std::size_t scanned_ = 0;
};

}  // namespace mcp::protocol
