#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The framing of the peer's stream: one message per line, cut at '\n'. Kept apart from the
// reading thread so that any byte stream, cut in any pieces, can be checked against it.
namespace mcp::protocol {

// The longest message line taken in. A real request is a few hundred bytes; the largest thing
// one carries is a continuation or asset token of at most 128 KiB, so 1 MiB leaves room to spare.
// Beyond it nothing of a line is kept, and parsing what is kept stays within tens of MB even for
// JSON that takes many times its size to hold (a MiB of nested empty objects: about 40 MB).
inline constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

// A line longer than the splitter's limit, reported once its first bytes past the limit arrive.
// Its bytes are dropped as they come, up to and with its newline; none of them is kept.
struct OverlongLine {
  friend bool operator==(const OverlongLine&, const OverlongLine&) = default;
};

// A whole line without its newline, or the mark of one that was too long.
using Line = std::variant<std::string, OverlongLine>;

class LineSplitter {
 public:
  explicit LineSplitter(std::size_t max_line_bytes = kMaxLineBytes)
      : max_line_bytes_(max_line_bytes) {}

  // Takes the stream's next bytes; returns what they complete, in order.
  std::vector<Line> feed(std::string_view bytes);
  // At the end of the stream: the last line when it has no newline (an empty rest is no line, and
  // nor is the rest of a line already reported as too long).
  std::vector<Line> finish();

 private:
  std::size_t max_line_bytes_;
  // The bytes of the unfinished line; only the new bytes of each piece are searched for the
  // newline, so a long line is not searched again with every piece of it.
  std::string buffer_;
  bool dropping_ = false;  // inside a line reported as too long
};

}  // namespace mcp::protocol
