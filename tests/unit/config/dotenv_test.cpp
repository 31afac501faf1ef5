#include "config/dotenv.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace config {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

Entries parse(std::string_view text, std::map<std::string, std::string> environment = {}) {
  Entries entries;
  for (auto& entry : parse_dotenv(text, [&](const std::string& name) -> std::optional<std::string> {
         const auto found = environment.find(name);
         if (found == environment.end()) return std::nullopt;
         return found->second;
       })) {
    entries.emplace_back(std::move(entry.key), std::move(entry.value));
  }
  return entries;
}

TEST(Dotenv, ReadsTheCommonSyntax) {
  struct Case {
    std::string text;
    Entries entries;
  };
  const Case cases[] = {
      {"", {}},
      {"\n\n  \n# only a comment\n", {}},
      {"A=1", {{"A", "1"}}},
      {"A=1\nB=2\n", {{"A", "1"}, {"B", "2"}}},
      {"A=1\r\nB=2\r\n", {{"A", "1"}, {"B", "2"}}},
      {"export A=1", {{"A", "1"}}},
      {"  A = spaced value  ", {{"A", "spaced value"}}},
      {"A=", {{"A", ""}}},
      {"A=x # comment", {{"A", "x"}}},
      {"A=x#not-a-comment", {{"A", "x#not-a-comment"}}},
      {"A='single $HOME \\n'", {{"A", "single $HOME \\n"}}},
      {"A=\"double\\n\\\"q\\\" \\\\\"", {{"A", "double\n\"q\" \\"}}},
      {"A=\"two\nlines\"", {{"A", "two\nlines"}}},
      {"A='x' # trailing comment", {{"A", "x"}}},
      {"A=\\$literal", {{"A", "$literal"}}},
      {"A=Зувра", {{"A", "Зувра"}}},
      {"A.B_c9=1", {{"A.B_c9", "1"}}},
      {"export=1", {{"export", "1"}}},
      {"A=1\nA=2", {{"A", "1"}, {"A", "2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse(c.text), c.entries);
  }
}

TEST(Dotenv, SubstitutesFromTheEnvironmentThenEarlierEntries) {
  const std::map<std::string, std::string> environment = {{"HOME", "/home/u"}, {"B", "env"}};
  EXPECT_EQ(parse("A=$HOME/x", environment), (Entries{{"A", "/home/u/x"}}));
  EXPECT_EQ(parse("A=\"${HOME}y\"", environment), (Entries{{"A", "/home/uy"}}));
  EXPECT_EQ(parse("B=file\nC=$B", environment), (Entries{{"B", "file"}, {"C", "env"}}));
  EXPECT_EQ(parse("X=early\nC=${X}-$MISSING-", environment),
            (Entries{{"X", "early"}, {"C", "early--"}}));
  EXPECT_EQ(parse("A=cost $5 and $", environment), (Entries{{"A", "cost $5 and $"}}));
  EXPECT_EQ(parse("A='$HOME'", environment), (Entries{{"A", "$HOME"}}));
}

TEST(Dotenv, RefusesMalformedLinesWithTheirLineNumber) {
  struct Case {
    std::string text;
    std::size_t line;
  };
  const Case cases[] = {
      {"A=1\nnot an entry\n", 2},
      {"A=1\n=2", 2},
      {"A", 1},
      {"A 1", 1},
      {"1A=x", 1},
      {"A='open", 1},
      {"A=\"open\n\nstill", 3},
      {"A=\"bad \\q escape\"", 1},
      {"A='x' trailing", 1},
      {"A=it's", 1},
      {"A=${UNCLOSED", 1},
      {"A=${}", 1},
      {"ok=1\nA=\xff", 1},  // not UTF-8: refused as a whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parse(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const DotenvSyntaxError& error) {
      EXPECT_EQ(error.line(), c.line);
    }
  }
}

}  // namespace
}  // namespace config
