#include "mcp/protocol/lines.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace mcp::protocol {
namespace {

// The stream cut into pieces of `piece` bytes, as reads may return it.
std::vector<std::string> split(std::string_view stream, std::size_t piece) {
  LineSplitter splitter;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    for (std::string& line : splitter.feed(stream.substr(at, piece))) lines.push_back(line);
  }
  if (auto last = splitter.finish()) lines.push_back(*last);
  return lines;
}

TEST(LineSplitter, TheSameLinesHoweverTheStreamIsCut) {
  const std::string long_line(300, 'x');
  struct Case {
    std::string stream;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"\n", {""}},
      {"a\nb", {"a", "b"}},
      {"a\r\n\n\nb\n", {"a\r", "", "", "b"}},
      // A long line whose newline arrives in a later piece, after parts already searched.
      {long_line + "\n" + long_line, {long_line, long_line}},
      {"{\"id\":1}\n" + long_line + "\nz\n", {"{\"id\":1}", long_line, "z"}},
  };
  for (const Case& c : cases) {
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{301}, std::size_t{4096}}) {
      EXPECT_EQ(split(c.stream, piece), c.lines) << "pieces of " << piece << ": " << c.stream;
    }
  }
}

TEST(LineSplitter, APieceThatStartsWithTheNewlineEndsTheLine) {
  LineSplitter splitter;
  EXPECT_TRUE(splitter.feed("abc").empty());
  EXPECT_EQ(splitter.feed("\ndef"), (std::vector<std::string>{"abc"}));
  EXPECT_EQ(splitter.feed("\n"), (std::vector<std::string>{"def"}));
  EXPECT_FALSE(splitter.finish().has_value());
}

}  // namespace
}  // namespace mcp::protocol
