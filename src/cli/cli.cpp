#include "cli/cli.h"

#include <utility>

#include "text/decimal.h"

namespace cli {

namespace {

constexpr const char* kAbout = "Telegram for agents: QR login, JSON CLI, and a stdio MCP server";

std::size_t parse_bounded(std::string_view text, std::uint64_t max, const char* message) {
  try {
    const auto value = text::parse_decimal<std::uint64_t>(text);
    if (value >= 1 && value <= max) return value;
  } catch (const text::InvalidNumber&) {
  }
  throw ValueRejected{message};
}

ArgDefinition flag(std::string id, std::string long_name, std::string help) {
  ArgDefinition arg;
  arg.id = std::move(id);
  arg.long_name = std::move(long_name);
  arg.help = std::move(help);
  return arg;
}

ArgDefinition value(std::string id, std::string long_name, char short_name, std::string value_name,
                    ValueType type, std::string help) {
  ArgDefinition arg;
  arg.id = std::move(id);
  arg.long_name = std::move(long_name);
  arg.short_name = short_name;
  arg.value_name = std::move(value_name);
  arg.help = std::move(help);
  arg.type = type;
  return arg;
}

ArgDefinition number(std::string id, std::string long_name, char short_name, std::string value_name,
                     NumberParser parser, std::string help) {
  ArgDefinition arg = value(std::move(id), std::move(long_name), short_name, std::move(value_name),
                            ValueType::Number, std::move(help));
  arg.parse_number = std::move(parser);
  return arg;
}

ArgDefinition positional(std::string id, std::string value_name, std::string help) {
  ArgDefinition arg =
      value(std::move(id), "", '\0', std::move(value_name), ValueType::Text, std::move(help));
  arg.required = true;
  return arg;
}

ArgDefinition global(ArgDefinition arg) {
  arg.global = true;
  return arg;
}

CommandDefinition make_command(std::string name, std::string about,
                               std::vector<ArgDefinition> args = {}, std::string long_about = "") {
  CommandDefinition definition;
  definition.name = std::move(name);
  definition.about = std::move(about);
  definition.long_about = std::move(long_about);
  definition.args = std::move(args);
  return definition;
}

ArgDefinition limit_option(std::string help) {
  return number("limit", "limit", 'l', "LIMIT", parse_limit, std::move(help));
}

CommandDefinition login_command() {
  ArgDefinition timeout =
      number("timeout", "timeout", '\0', "TIMEOUT", unsigned_in_range(1, 3600),
             "QR confirmation timeout (1..3600 seconds), excluding the 2FA prompt");
  timeout.default_value = login_timeout_default();
  return make_command("login", "Log in by scanning a QR code with your Telegram mobile app",
                      {value("qr_file", "qr-file", '\0', "PATH", ValueType::Path,
                             "Also write the current QR code as an SVG file (refreshed on expiry)"),
                       std::move(timeout)});
}

CommandDefinition chats_command() {
  return make_command(
      "chats", "List chats or search by Unicode display name/username",
      {
          value("query", "query", 'q', "QUERY", ValueType::Text, ""),
          limit_option("Matches per page; follow next_cursor until complete is true"),
          value("cursor", "cursor", '\0', "CURSOR", ValueType::Text,
                "Continuation from the previous page; keep query unchanged"),
      });
}

CommandDefinition read_command() {
  const std::string about =
      "Read messages by count, unread status or date, including media metadata";
  ArgDefinition days =
      number("days", "days", '\0', "DAYS", signed_in_range(1, 4294967295),
             "Last N rolling 24-hour days; defaults to 30 without --since, --count or "
             "--unread");
  days.conflicts_with = {"since"};
  return make_command(
      "read", about,
      {
          positional("chat", "CHAT", "Typed chat ID, @username, or an unambiguous display name"),
          number("count", "count", 'n', "COUNT", parse_count,
                 "Total maximum messages across pages (1..1000000). Without dates, read the last "
                 "N"),
          flag("unread", "unread",
               "Incoming messages unread at the first request; the snapshot stays frozen across "
               "pages"),
          std::move(days),
          value("since", "since", '\0', "SINCE", ValueType::Text,
                "Inclusive lower bound: RFC3339 with timezone or YYYY-MM-DD (UTC)"),
          value("until", "until", '\0', "UNTIL", ValueType::Text,
                "Exclusive upper bound: RFC3339 with timezone or YYYY-MM-DD (UTC)"),
          limit_option("Messages per page (1..200), newest first. Default 50, or min(count, 200)"),
          value("cursor", "cursor", '\0', "CURSOR", ValueType::Text,
                "Continuation; preserve the same chat, count, unread and date arguments"),
      },
      about +
          ".\n\nEach nonempty page marks incoming Telegram history as read through the greatest "
          "returned message ID, including earlier messages outside the selected filters. The "
          "response includes read_through_message_id. A failed read receipt makes the command "
          "fail. Continue with the returned cursor to keep the original unread snapshot despite "
          "these read receipts.");
}

CommandDefinition media_command() {
  return make_command(
      "media", "Download an asset on demand into the private media cache",
      {
          positional("asset_id", "ASSET_ID", "asset_id from a message's media metadata"),
          number("max_bytes", "max-bytes", '\0', "MAX_BYTES", unsigned_in_range(1, 2147483648),
                 "Maximum size in bytes (default 104857600, hard ceiling 2147483648)"),
      });
}

CommandDefinition tui_command() {
  const std::string about =
      "Browse chats and read them in an interactive terminal UI (macOS/Linux)";
  return make_command(
      "tui", about, {},
      about +
          ".\n\nOpening a chat loads its newest messages and marks them read, like "
          "`read`; scrolling up loads older pages. Moving through the chat list never "
          "marks anything read.");
}

std::optional<std::filesystem::path> path_of(const Matches& matches, std::string_view id) {
  const auto bytes = matches.text(id);
  if (!bytes) return std::nullopt;
  return std::filesystem::path(*bytes);
}

Commands read_back(const Matches& matches) {
  const std::string& name = matches.subcommand;
  if (name == "login") {
    return Login{.qr_file = path_of(matches, "qr_file"), .timeout = *matches.number("timeout")};
  }
  if (name == "status") return Status{};
  if (name == "chats") {
    return Chats{.query = matches.text("query"),
                 .limit = matches.number("limit"),
                 .cursor = matches.text("cursor")};
  }
  if (name == "read") {
    const auto days = matches.number("days");
    return Read{.chat = *matches.text("chat"),
                .count = matches.number("count"),
                .unread = matches.flag("unread"),
                .days = days ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*days))
                             : std::nullopt,
                .since = matches.text("since"),
                .until = matches.text("until"),
                .limit = matches.number("limit"),
                .cursor = matches.text("cursor")};
  }
  if (name == "media") {
    return Media{.asset_id = *matches.text("asset_id"), .max_bytes = matches.number("max_bytes")};
  }
  if (name == "tui") return Tui{};
  return Mcp{};
}

}  // namespace

std::size_t parse_count(std::string_view text) {
  return parse_bounded(text, 1000000, "count must be between 1 and 1000000");
}

std::size_t parse_limit(std::string_view text) {
  return parse_bounded(text, 200, "limit must be between 1 and 200");
}

const std::string& login_timeout_default() {
  static const std::string timeout = std::to_string(180);
  return timeout;
}

void Commands::augment_subcommands(CommandDefinition& root) {
  root.subcommands.push_back(login_command());
  root.subcommands.push_back(make_command("status", "Show Telegram session status as JSON"));
  root.subcommands.push_back(chats_command());
  root.subcommands.push_back(read_command());
  root.subcommands.push_back(media_command());
  root.subcommands.push_back(tui_command());
  root.subcommands.push_back(
      make_command("mcp", "Run the MCP server over stdin/stdout; authenticate with `login` first"));
}

CommandDefinition Cli::command() {
  CommandDefinition root = make_command(
      "vintorak", kAbout,
      {
          global(value("data_dir", "data-dir", '\0', "DIRECTORY", ValueType::Path,
                       "Private session and media-cache directory (overrides VINTORAK_DATA_DIR)")),
          global(flag("pretty", "pretty",
                      "Pretty-print CLI JSON results (has no effect on MCP protocol output)")),
      },
      std::string(kAbout) +
          ".\n\nResults and errors are JSON on stdout; progress, logs and QR codes go to stderr. "
          "Media metadata is returned with messages; download bytes explicitly with `media`. "
          "Reading marks incoming history as read through the greatest returned message ID, "
          "including earlier messages outside the selected filters.");
  root.version = VINTORAK_VERSION;
  root.after_help =
      "Examples:\n"
      "  vintorak login --qr-file login.svg\n"
      "  vintorak chats --query 'Зувра'\n"
      "  vintorak read user:123456 --days 30 --pretty\n"
      "  vintorak read user:123456 --count 100\n"
      "  vintorak read 'Зувра' --unread\n"
      "  vintorak read user:123456 --since 2026-10-01\n"
      "  vintorak media ASSET_ID\n"
      "  vintorak tui\n"
      "  vintorak mcp";
  Commands::augment_subcommands(root);
  root.subcommand_required = true;
  root.help_when_empty = true;
  return root;
}

std::variant<Cli, ParseError> Cli::try_parse(const std::vector<std::string>& args) {
  const std::vector<std::string> rest(args.empty() ? args.end() : args.begin() + 1, args.end());
  auto parsed = parse(command(), rest);
  if (auto* error = std::get_if<ParseError>(&parsed)) return std::move(*error);
  const Matches& matches = std::get<Matches>(parsed);
  Cli cli;
  cli.data_dir = path_of(matches, "data_dir");
  cli.pretty = matches.flag("pretty");
  cli.subcommand = read_back(matches);
  return cli;
}

}  // namespace cli
