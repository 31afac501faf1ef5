#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli.h"

namespace cli {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string help_for(std::vector<std::string> words) {
  words.insert(words.begin(), "vintorak");
  auto parsed = Cli::try_parse(words);
  const auto* error = std::get_if<ParseError>(&parsed);
  if (error == nullptr || error->kind != ErrorKind::DisplayHelp) {
    ADD_FAILURE() << "not a help request";
    return {};
  }
  return error->text;
}

constexpr const char* kExamples =
    "\nExamples:\n"
    "  vintorak login --qr-file login.svg\n"
    "  vintorak chats --query 'Зувра'\n"
    "  vintorak read user:123456 --days 30 --pretty\n"
    "  vintorak read user:123456 --count 100\n"
    "  vintorak read 'Зувра' --unread\n"
    "  vintorak read user:123456 --since 2026-10-01\n"
    "  vintorak media ASSET_ID\n"
    "  vintorak tui\n"
    "  vintorak mcp\n";

TEST(HelpText, RootShortHelp) {
  EXPECT_EQ(help_for({"-h"}),
            std::string("Telegram for agents: QR login, JSON CLI, and a stdio MCP server\n"
                        "\n"
                        "Usage: vintorak [OPTIONS] <COMMAND>\n"
                        "\n"
                        "Commands:\n"
                        "  login   Log in by scanning a QR code with your Telegram mobile app\n"
                        "  status  Show Telegram session status as JSON\n"
                        "  chats   List chats or search by Unicode display name/username\n"
                        "  read    Read messages by count, unread status or date, including media "
                        "metadata\n"
                        "  media   Download an asset on demand into the private media cache\n"
                        "  tui     Browse chats and read them in an interactive terminal UI "
                        "(macOS/Linux)\n"
                        "  mcp     Run the MCP server over stdin/stdout; authenticate with "
                        "`login` first\n"
                        "  help    Print this message or the help of the given subcommand\n"
                        "\n"
                        "Options:\n"
                        "      --data-dir <DIRECTORY>  Private session and media-cache directory "
                        "(overrides VINTORAK_DATA_DIR)\n"
                        "      --pretty                Pretty-print CLI JSON results (has no "
                        "effect on MCP protocol output)\n"
                        "  -h, --help                  Print help (see more with '--help')\n"
                        "  -V, --version               Print version\n") +
                kExamples);
}

TEST(HelpText, RootLongHelpCarriesTheLongAbout) {
  const std::string help = help_for({"--help"});
  EXPECT_THAT(help,
              StartsWith("Telegram for agents: QR login, JSON CLI, and a stdio MCP server.\n\n"
                         "Results and errors are JSON on stdout; progress, logs and QR codes go "
                         "to stderr. Media metadata is returned with messages; download bytes "
                         "explicitly with `media`. Reading marks incoming history as read "
                         "through the greatest returned message ID, including earlier messages "
                         "outside the selected filters.\n\nUsage: vintorak [OPTIONS] <COMMAND>\n"));
  EXPECT_THAT(help, HasSubstr("      --data-dir <DIRECTORY>\n          Private session and "
                              "media-cache directory (overrides VINTORAK_DATA_DIR)\n\n"));
  EXPECT_THAT(help, HasSubstr("  -h, --help\n          Print help (see a summary with '-h')\n"));
  EXPECT_THAT(help, EndsWith(kExamples));
}

TEST(HelpText, SubcommandsListTheirArgumentsAndTheGlobals) {
  const std::string read = help_for({"read", "-h"});
  EXPECT_THAT(read, StartsWith("Read messages by count, unread status or date, including media "
                               "metadata\n\nUsage: vintorak read [OPTIONS] <CHAT>\n\n"
                               "Arguments:\n  <CHAT>  "));
  for (const char* line :
       {"  <CHAT>                      Typed chat ID, @username, or an unambiguous display name\n",
        "  -n, --count <COUNT>         Total maximum messages across pages (1..1000000). Without "
        "dates, read the last N\n",
        "      --unread                Incoming messages unread at the first request; the "
        "snapshot stays frozen across pages\n",
        "      --days <DAYS>           Last N rolling 24-hour days; defaults to 30 without "
        "--since, --count or --unread\n",
        "      --since <SINCE>         Inclusive lower bound: RFC3339 with timezone or YYYY-MM-DD "
        "(UTC)\n",
        "      --until <UNTIL>         Exclusive upper bound: RFC3339 with timezone or YYYY-MM-DD "
        "(UTC)\n",
        "  -l, --limit <LIMIT>         Messages per page (1..200), newest first. Default 50, or "
        "min(count, 200)\n",
        "      --cursor <CURSOR>       Continuation; preserve the same chat, count, unread and "
        "date "
        "arguments\n",
        "      --data-dir <DIRECTORY>  Private session",
        "      --pretty                Pretty-print CLI JSON results"}) {
    EXPECT_THAT(read, HasSubstr(line));
  }
  // The examples belong to the root only.
  EXPECT_THAT(read, ::testing::Not(HasSubstr("Examples:")));

  const std::string chats = help_for({"chats", "-h"});
  EXPECT_THAT(chats, HasSubstr("\n  -q, --query <QUERY>\n"));  // no help text of its own
  EXPECT_THAT(chats, HasSubstr("  -l, --limit <LIMIT>         Matches per page; follow next_cursor "
                               "until complete is true\n"));
  EXPECT_THAT(chats, HasSubstr("      --cursor <CURSOR>       Continuation from the previous page; "
                               "keep query unchanged\n"));

  const std::string login = help_for({"login", "-h"});
  EXPECT_THAT(login, HasSubstr("      --qr-file <PATH>        Also write the current QR code as "
                               "an SVG file (refreshed on expiry)\n"));
  EXPECT_THAT(login, HasSubstr("      --timeout <TIMEOUT>     QR confirmation timeout (1..3600 "
                               "seconds), excluding the 2FA prompt [default: 180]\n"));

  const std::string media = help_for({"media", "-h"});
  EXPECT_THAT(media, HasSubstr("  <ASSET_ID>                   asset_id from a message's media "
                               "metadata\n"));
  EXPECT_THAT(media, HasSubstr("      --max-bytes <MAX_BYTES>  Maximum size in bytes (default "
                               "104857600, hard ceiling 2147483648)\n"));

  EXPECT_THAT(help_for({"status", "-h"}),
              StartsWith("Show Telegram session status as JSON\n\nUsage: vintorak status "
                         "[OPTIONS]\n\nOptions:\n"));
  EXPECT_THAT(help_for({"mcp", "--help"}),
              StartsWith("Run the MCP server over stdin/stdout; authenticate with `login` "
                         "first\n\nUsage: vintorak mcp [OPTIONS]\n"));
}

TEST(HelpText, LongAboutsOfReadAndTui) {
  EXPECT_THAT(help_for({"help", "read"}),
              StartsWith("Read messages by count, unread status or date, including media "
                         "metadata.\n\nEach nonempty page marks incoming Telegram history as "
                         "read through the greatest returned message ID, including earlier "
                         "messages outside the selected filters. The response includes "
                         "read_through_message_id. A failed read receipt makes the command "
                         "fail. Continue with the returned cursor to keep the original unread "
                         "snapshot despite these read receipts.\n\n"));
  EXPECT_THAT(help_for({"tui", "--help"}),
              StartsWith("Browse chats and read them in an interactive terminal UI "
                         "(macOS/Linux).\n\nOpening a chat loads its newest messages and marks "
                         "them read, like `read`; scrolling up loads older pages. Moving through "
                         "the chat list never marks anything read.\n\n"));
  // Subcommands without a long about show the short one in the long help.
  EXPECT_THAT(help_for({"help", "chats"}),
              StartsWith("List chats or search by Unicode display name/username\n\nUsage:"));
}

}  // namespace
}  // namespace cli
