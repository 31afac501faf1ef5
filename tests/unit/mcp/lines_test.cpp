#include "mcp/protocol/lines.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace mcp::protocol {
namespace {

// The stream cut into pieces of `piece` bytes, as reads may return it.
std::vector<Line> split(std::string_view stream, std::size_t piece, std::size_t limit) {
  LineSplitter splitter(limit);
  std::vector<Line> lines;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    for (Line& line : splitter.feed(stream.substr(at, piece))) lines.push_back(std::move(line));
  }
  for (Line& line : splitter.finish()) lines.push_back(std::move(line));
  return lines;
}

TEST(LineSplitter, TheSameLinesHoweverTheStreamIsCut) {
  const std::string long_line(300, 'x');
  const std::string over(11, 'o');
  const std::string at_limit(10, 'k');
  struct Case {
    std::string stream;
    std::vector<Line> lines;
    std::size_t limit = kMaxLineBytes;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"\n", {""}},
      {"a\nb", {"a", "b"}},
      {"a\r\n\n\nb\n", {"a\r", "", "", "b"}},
      // A long line whose newline arrives in a later piece, after parts already searched.
      {long_line + "\n" + long_line, {long_line, long_line}},
      {"{\"id\":1}\n" + long_line + "\nz\n", {"{\"id\":1}", long_line, "z"}},
      // Past the limit a line is only marked, its newline included, and the next one is whole.
      {at_limit + "\n" + over + "\n" + at_limit, {at_limit, OverlongLine{}, at_limit}, 10},
      {"a\n" + long_line + "\n\nb", {"a", OverlongLine{}, "", "b"}, 10},
      // A line past the limit that never ends is marked once.
      {"a\n" + long_line, {"a", OverlongLine{}}, 10},
  };
  for (const Case& c : cases) {
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{301}, std::size_t{4096}}) {
      EXPECT_EQ(split(c.stream, piece, c.limit), c.lines)
          << "pieces of " << piece << ": " << c.stream;
    }
  }
}

TEST(LineSplitter, APieceThatStartsWithTheNewlineEndsTheLine) {
  LineSplitter splitter;
  EXPECT_TRUE(splitter.feed("abc").empty());
  EXPECT_EQ(splitter.feed("\ndef"), (std::vector<Line>{"abc"}));
  EXPECT_EQ(splitter.feed("\n"), (std::vector<Line>{"def"}));
  EXPECT_TRUE(splitter.finish().empty());
}

// The mark comes as soon as the limit is passed, before the line ends: a line that never ends
// is still answered.
TEST(LineSplitter, ALineIsMarkedOnceItsBytesPassTheLimit) {
  LineSplitter splitter(4);
  EXPECT_TRUE(splitter.feed("abcd").empty());
  EXPECT_EQ(splitter.feed("e"), (std::vector<Line>{OverlongLine{}}));
  EXPECT_TRUE(splitter.feed(std::string(100000, 'f')).empty());
  EXPECT_EQ(splitter.feed("g\nhi\n"), (std::vector<Line>{"hi"}));
}

}  // namespace
}  // namespace mcp::protocol
