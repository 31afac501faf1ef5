#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli.h"

namespace cli {
namespace {

using ::testing::HasSubstr;

std::variant<Cli, ParseError> parse(std::vector<std::string> words) {
  words.insert(words.begin(), "vintorak");
  return Cli::try_parse(words);
}

Cli accepted(const std::vector<std::string>& words) {
  auto parsed = parse(words);
  if (auto* error = std::get_if<ParseError>(&parsed)) {
    ADD_FAILURE() << "refused: " << error->text;
    return Cli{};
  }
  return std::get<Cli>(std::move(parsed));
}

ParseError refused(const std::vector<std::string>& words) {
  auto parsed = parse(words);
  if (auto* error = std::get_if<ParseError>(&parsed)) return *error;
  ADD_FAILURE() << "accepted";
  return ParseError{};
}

template <typename Command>
Command command_of(const std::vector<std::string>& words) {
  const Cli cli = accepted(words);
  if (const auto* command = std::get_if<Command>(&cli.subcommand)) return *command;
  ADD_FAILURE() << "another subcommand";
  return Command{};
}

TEST(CliParse, GlobalOptionsOnEitherSideOfTheSubcommand) {
  const std::vector<std::vector<std::string>> lines = {
      {"--pretty", "--data-dir", "/d", "status"},
      {"status", "--pretty", "--data-dir", "/d"},
      {"--pretty", "status", "--data-dir=/d"},
      {"--data-dir", "/d", "read", "user:1", "--pretty"},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(::testing::PrintToString(line));
    const Cli cli = accepted(line);
    EXPECT_TRUE(cli.pretty);
    EXPECT_EQ(cli.data_dir, std::filesystem::path("/d"));
  }
  const Cli plain = accepted({"status"});
  EXPECT_FALSE(plain.pretty);
  EXPECT_FALSE(plain.data_dir);
  EXPECT_TRUE(std::holds_alternative<Status>(plain.subcommand));
}

TEST(CliParse, CountAndLimitAreStrictDecimal) {
  struct Case {
    std::vector<std::string> words;
    std::size_t count;
  };
  const Case cases[] = {
      {{"-n", "1"}, 1},     {{"-n", "+5"}, 5},
      {{"-n", "007"}, 7},   {{"-n", "010"}, 10},
      {{"--count=42"}, 42}, {{"-n42"}, 42},
      {{"-n=42"}, 42},      {{"--count", "1000000"}, 1000000},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"read", "user:1"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    SCOPED_TRACE(::testing::PrintToString(words));
    EXPECT_EQ(command_of<Read>(words).count, c.count);
  }
  for (const std::string value :
       {"0", "1000001", "abc", "", " 5", "5 ", "+", "-5", "4.2", "18446744073709551616", "0x10"}) {
    SCOPED_TRACE(value);
    const ParseError error = refused({"read", "user:1", "--count=" + value});
    EXPECT_EQ(error.kind, ErrorKind::ValueValidation);
    EXPECT_THAT(error.text, HasSubstr("invalid value '" + value +
                                      "' for '--count <COUNT>': count must be between 1 and "
                                      "1000000\n"));
  }
  EXPECT_EQ(command_of<Chats>({"chats", "-l", "200"}).limit, 200u);
  EXPECT_EQ(command_of<Read>({"read", "x", "--limit", "1"}).limit, 1u);
  for (const auto& words : std::vector<std::vector<std::string>>{
           {"chats", "-l", "201"}, {"read", "x", "--limit", "0"}, {"read", "x", "-l", ""}}) {
    SCOPED_TRACE(::testing::PrintToString(words));
    const ParseError error = refused(words);
    EXPECT_EQ(error.kind, ErrorKind::ValueValidation);
    EXPECT_THAT(error.text, HasSubstr(": limit must be between 1 and 200\n"));
  }
}

TEST(CliParse, RangedOptionsNameTheirRange) {
  EXPECT_EQ(command_of<Login>({"login"}).timeout, 180u);
  EXPECT_EQ(command_of<Login>({"login", "--timeout", "3600"}).timeout, 3600u);
  EXPECT_EQ(command_of<Login>({"login", "--timeout", "1"}).timeout, 1u);
  EXPECT_EQ(command_of<Read>({"read", "x", "--days", "4294967295"}).days, 4294967295u);
  EXPECT_EQ(command_of<Media>({"media", "a", "--max-bytes", "2147483648"}).max_bytes, 2147483648u);
  EXPECT_FALSE(command_of<Media>({"media", "a"}).max_bytes);

  struct Case {
    std::vector<std::string> words;
    std::string message;
  };
  const Case cases[] = {
      {{"login", "--timeout", "0"},
       "invalid value '0' for '--timeout <TIMEOUT>': 0 is not in 1..=3600"},
      {{"login", "--timeout", "3601"}, "'3601' for '--timeout <TIMEOUT>': 3601 is not in 1..=3600"},
      {{"login", "--timeout", "x"}, "'x' for '--timeout <TIMEOUT>': invalid digit found in string"},
      {{"read", "x", "--days", "0"}, "'0' for '--days <DAYS>': 0 is not in 1..=4294967295"},
      {{"read", "x", "--days=-1"}, "'-1' for '--days <DAYS>': -1 is not in 1..=4294967295"},
      {{"read", "x", "--days", "4294967296"}, "4294967296 is not in 1..=4294967295"},
      {{"media", "a", "--max-bytes", "2147483649"}, "2147483649 is not in 1..=2147483648"},
      {{"media", "a", "--max-bytes", "0"}, "0 is not in 1..=2147483648"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const ParseError error = refused(c.words);
    EXPECT_EQ(error.kind, ErrorKind::ValueValidation);
    EXPECT_THAT(error.text, HasSubstr(c.message));
  }
}

TEST(CliParse, ReadsEveryFieldBack) {
  const Read read = command_of<Read>({"read", "Зувра", "-n", "3", "--unread", "--days", "7",
                                      "--until", "2026-10-02", "-l", "2", "--cursor", "c"});
  EXPECT_EQ(read.chat, "Зувра");
  EXPECT_EQ(read.count, 3u);
  EXPECT_TRUE(read.unread);
  EXPECT_EQ(read.days, 7u);
  EXPECT_FALSE(read.since);
  EXPECT_EQ(read.until, "2026-10-02");
  EXPECT_EQ(read.limit, 2u);
  EXPECT_EQ(read.cursor, "c");

  const Read bare = command_of<Read>({"read", "user:1"});
  EXPECT_FALSE(bare.unread);
  EXPECT_FALSE(bare.count || bare.days || bare.since || bare.until || bare.limit || bare.cursor);

  const Chats chats = command_of<Chats>({"chats", "-q", "", "--cursor", "chats.x"});
  EXPECT_EQ(chats.query, "");
  EXPECT_EQ(chats.cursor, "chats.x");
  EXPECT_FALSE(chats.limit);

  const Login login = command_of<Login>({"login", "--qr-file", "q.svg"});
  EXPECT_EQ(login.qr_file, std::filesystem::path("q.svg"));

  EXPECT_EQ(command_of<Read>({"read", "--", "-42"}).chat, "-42");
  EXPECT_EQ(command_of<Read>({"read", "x", "--since", "2026-10-01"}).since, "2026-10-01");
  EXPECT_TRUE(std::holds_alternative<Tui>(accepted({"tui"}).subcommand));
  EXPECT_TRUE(std::holds_alternative<Mcp>(accepted({"mcp"}).subcommand));
}

TEST(CliParse, DaysConflictsOnlyWithSince) {
  EXPECT_TRUE(command_of<Read>({"read", "x", "--days", "7", "--until", "2026-10-01"}).days);
  EXPECT_TRUE(command_of<Read>({"read", "x", "--days", "7", "--count", "5"}).days);
  for (const auto& words : std::vector<std::vector<std::string>>{
           {"read", "x", "--days", "7", "--since", "2026-10-01"},
           {"read", "x", "--since", "2026-10-01", "--days", "7"}}) {
    const ParseError error = refused(words);
    EXPECT_EQ(error.kind, ErrorKind::ArgumentConflict);
    EXPECT_THAT(error.text,
                HasSubstr("the argument '--days <DAYS>' cannot be used with '--since <SINCE>'"));
  }
}

TEST(CliParse, PathsTakeAnyBytesButTextMustBeUtf8) {
  const std::string not_utf8 = "dir\xff";
  EXPECT_EQ(accepted({"--data-dir", not_utf8, "status"}).data_dir->native(), not_utf8);
  EXPECT_EQ(command_of<Login>({"login", "--qr-file", not_utf8}).qr_file->native(), not_utf8);
  for (const auto& words :
       std::vector<std::vector<std::string>>{{"read", not_utf8},
                                             {"chats", "--query", not_utf8},
                                             {"read", "x", "--cursor", not_utf8},
                                             {"read", "x", "-n", "1\xff"},
                                             {"media", not_utf8}}) {
    const ParseError error = refused(words);
    EXPECT_EQ(error.kind, ErrorKind::InvalidUtf8);
    EXPECT_THAT(error.text, HasSubstr("invalid UTF-8 was detected"));
  }
}

TEST(CliParse, RefusedCommandLines) {
  struct Case {
    std::vector<std::string> words;
    ErrorKind kind;
    std::string message;
  };
  const Case cases[] = {
      {{"status", "-q", "x"}, ErrorKind::UnknownArgument, "unexpected argument '-q' found"},
      {{"status", "--version"}, ErrorKind::UnknownArgument, "unexpected argument '--version'"},
      {{"--bogus", "status"}, ErrorKind::UnknownArgument, "unexpected argument '--bogus' found"},
      {{"read", "a", "b"}, ErrorKind::UnknownArgument, "unexpected argument 'b' found"},
      {{"sync"}, ErrorKind::InvalidSubcommand, "unrecognized subcommand 'sync'"},
      {{"read"},
       ErrorKind::MissingRequiredArgument,
       "the following required arguments were not provided:\n  <CHAT>\n"},
      {{"media", "--max-bytes", "5"}, ErrorKind::MissingRequiredArgument, "<ASSET_ID>"},
      {{"--pretty"},
       ErrorKind::MissingSubcommand,
       "'vintorak' requires a subcommand but one was not provided"},
      {{"chats", "--limit"},
       ErrorKind::MissingValue,
       "a value is required for '--limit <LIMIT>' but none was supplied"},
      {{"chats", "-q", "--pretty"}, ErrorKind::MissingValue, "'--query <QUERY>'"},
      {{"status", "--pretty=yes"}, ErrorKind::UnexpectedValue, "unexpected value 'yes'"},
      {{"status", "--pretty", "--pretty"},
       ErrorKind::ArgumentRepeated,
       "the argument '--pretty' cannot be used multiple times"},
      {{"chats", "-l", "5", "--limit", "6"}, ErrorKind::ArgumentRepeated, "'--limit <LIMIT>'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const ParseError error = refused(c.words);
    EXPECT_EQ(error.kind, c.kind);
    EXPECT_FALSE(error.is_display_request());
    EXPECT_THAT(error.text, HasSubstr(c.message));
    EXPECT_TRUE(error.text.starts_with("error: ")) << error.text;
    EXPECT_TRUE(error.text.ends_with("\n\nFor more information, try '--help'.\n")) << error.text;
  }
}

TEST(CliParse, ErrorsShowTheUsageOfTheCommandReached) {
  EXPECT_THAT(refused({"read", "x", "-n", "0"}).text,
              HasSubstr("\n\nUsage: vintorak read [OPTIONS] <CHAT>\n\n"));
  EXPECT_THAT(refused({"--bogus"}).text, HasSubstr("\n\nUsage: vintorak [OPTIONS] <COMMAND>\n\n"));
  EXPECT_THAT(refused({"tui", "x"}).text, HasSubstr("\n\nUsage: vintorak tui [OPTIONS]\n\n"));
}

TEST(CliParse, HelpAndVersionAreDisplayRequests) {
  const std::string root_short = refused({"-h"}).text;
  const std::string root_long = refused({"--help"}).text;
  const std::string read_short = refused({"read", "-h"}).text;
  const std::string read_long = refused({"read", "--help"}).text;
  EXPECT_NE(root_short, root_long);
  EXPECT_NE(read_short, read_long);
  EXPECT_EQ(refused({"help"}).text, root_long);
  EXPECT_EQ(refused({"help", "read"}).text, read_long);
  EXPECT_EQ(refused({"help", "read", "--pretty"}).text, read_long);  // globals go anywhere
  // A help request wins over a missing required argument.
  EXPECT_EQ(refused({"media", "-h"}).kind, ErrorKind::DisplayHelp);
  EXPECT_EQ(refused({"--pretty", "chats", "--help"}).kind, ErrorKind::DisplayHelp);

  for (const auto& words : std::vector<std::vector<std::string>>{{"-V"}, {"--version"}}) {
    const ParseError version = refused(words);
    EXPECT_EQ(version.kind, ErrorKind::DisplayVersion);
    EXPECT_TRUE(version.is_display_request());
    EXPECT_EQ(version.text, "vintorak 0.1.0\n");
  }
  EXPECT_EQ(refused({"-h"}).kind, ErrorKind::DisplayHelp);
  EXPECT_EQ(refused({"help", "sync"}).kind, ErrorKind::InvalidSubcommand);
}

TEST(CliParse, BareInvocationAsksForTheHelpAsAnError) {
  const auto parsed = Cli::try_parse({"vintorak"});
  ASSERT_TRUE(std::holds_alternative<ParseError>(parsed));
  const ParseError& error = std::get<ParseError>(parsed);
  EXPECT_EQ(error.kind, ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand);
  EXPECT_FALSE(error.is_display_request());
  EXPECT_EQ(error.text, refused({"-h"}).text);
}

}  // namespace
}  // namespace cli
