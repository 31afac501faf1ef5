#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/definition.h"
#include "cli/parser.h"

// The program's command line: its definition and the records it is read back into.
namespace cli {

struct Login {
  std::optional<std::filesystem::path> qr_file;
  std::uint64_t timeout = 180;
};

struct Status {};

struct Chats {
  std::optional<std::string> query;
  std::optional<std::size_t> limit;
  std::optional<std::string> cursor;
};

struct Read {
  std::string chat;
  std::optional<std::size_t> count;
  bool unread = false;
  std::optional<std::uint32_t> days;
  std::optional<std::string> since;
  std::optional<std::string> until;
  std::optional<std::size_t> limit;
  std::optional<std::string> cursor;
};

struct Media {
  std::string asset_id;
  std::optional<std::uint64_t> max_bytes;
};

struct Tui {};

struct Mcp {};

// The chosen subcommand; the alternatives are in the order of the help listing.
struct Commands : std::variant<Login, Status, Chats, Read, Media, Tui, Mcp> {
  using variant::variant;

  // Adds the seven subcommands with their arguments and texts to `root`.
  static void augment_subcommands(CommandDefinition& root);
};

struct Cli {
  std::optional<std::filesystem::path> data_dir;
  bool pretty = false;
  Commands subcommand;

  // The complete definition of the command line.
  static CommandDefinition command();

  // Parses the process arguments; `args` begins with the program's own name.
  static std::variant<Cli, ParseError> try_parse(const std::vector<std::string>& args);
};

// Value readers of --count and --limit; they throw ValueRejected with the message
// the user sees.
std::size_t parse_count(std::string_view text);
std::size_t parse_limit(std::string_view text);

// The default of `login --timeout`, "180", built once.
const std::string& login_timeout_default();

}  // namespace cli
