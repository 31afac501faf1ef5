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

TEST(Dotenv, ByteOrderMarkAtTheStartIsSkippedAndNowhereElse) {
  EXPECT_EQ(parse("\xEF\xBB\xBF"
                  "A=1\nB=2"),
            (Entries{{"A", "1"}, {"B", "2"}}));
  EXPECT_EQ(parse("\xEF\xBB\xBF"), Entries{});
  EXPECT_EQ(parse("A=\xEF\xBB\xBF"
                  "x"),
            (Entries{{"A",
                      "\xEF\xBB\xBF"
                      "x"}}));
  EXPECT_THROW(parse("A=1\n\xEF\xBB\xBF"
                     "B=2"),
               DotenvSyntaxError);
}

// Entries that expand each other double at every line: forty lines would ask for terabytes.
// The values of all entries together hold at most 1 MiB.
TEST(Dotenv, ExpansionPastOneMebibyteIsRefused) {
  std::string text = "K0=" + std::string(1024, 'x') + "\n";
  for (int i = 1; i <= 9; ++i) {
    const std::string previous = "K" + std::to_string(i - 1);
    text += "K" + std::to_string(i) + "=\"${" + previous + "}$" + previous + "\"\n";
  }
  // 1 KiB doubled nine times: 1023 KiB in all values together.
  EXPECT_EQ(parse(text + "A=" + std::string(1024, 'y')).back().second.size(), 1024u);
  EXPECT_THROW(parse(text + "A=" + std::string(1025, 'y')), DotenvSyntaxError);
  EXPECT_EQ(parse(text + "A=$K0").back().second.size(), 1024u);
  EXPECT_THROW(parse(text + "A=${K0}y"), DotenvSyntaxError);

  std::string bomb = "K0=xxxxxxxx\n";
  for (int i = 1; i <= 40; ++i) {
    const std::string previous = "K" + std::to_string(i - 1);
    bomb += "K" + std::to_string(i) + "=${" + previous + "}${" + previous + "}\n";
  }
  EXPECT_THROW(parse(bomb), DotenvSyntaxError);

  const std::map<std::string, std::string> big = {{"BIG", std::string(600 << 10, 'b')}};
  EXPECT_EQ(parse("A=$BIG", big).front().second.size(), std::size_t{600} << 10);
  EXPECT_THROW(parse("A=$BIG$BIG", big), DotenvSyntaxError);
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
