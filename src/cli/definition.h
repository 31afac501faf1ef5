#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The declarative description of a command line: the program fills these tables,
// the parser and the help renderer read them. `-h`/`--help` on every command,
// `-V`/`--version` on a command with a version, and the `help` subcommand on a
// command with subcommands are added by the parser itself.
namespace cli {

// How the value of an argument is read.
enum class ValueType {
  Flag,    // no value; present or not
  Path,    // any bytes the operating system passes
  Text,    // must be valid UTF-8
  Number,  // valid UTF-8, then read by the argument's NumberParser
};

// Thrown by a NumberParser; `reason` ends the user's error line.
struct ValueRejected {
  std::string reason;
};

// Reads the text of a number argument or throws ValueRejected.
using NumberParser = std::function<std::uint64_t(std::string_view text)>;

struct ArgDefinition {
  std::string id;          // the field the argument fills: "max_bytes"
  std::string long_name;   // "max-bytes"; empty for a positional argument
  char short_name = '\0';  // '\0' when there is none
  std::string value_name;  // "MAX_BYTES"; empty for a flag
  std::string help;        // may be empty
  ValueType type = ValueType::Flag;
  NumberParser parse_number;  // for ValueType::Number
  std::string default_value;  // shown in the help and used when absent; empty for none
  std::vector<std::string> conflicts_with;  // ids of arguments that may not be given with this one
  bool required = false;
  bool global = false;  // accepted before or after the subcommand name

  bool positional() const { return long_name.empty() && short_name == '\0'; }
};

struct CommandDefinition {
  std::string name;
  std::string version;     // non-empty only where -V/--version is offered
  std::string about;       // one line: short help and the subcommand listing
  std::string long_about;  // long help; the about text when empty
  std::string after_help;  // printed after both helps
  std::vector<ArgDefinition> args;
  std::vector<CommandDefinition> subcommands;
  bool subcommand_required = false;
  bool help_when_empty = false;  // no arguments at all ask for the help instead of running
};

// Ranged integer readers of the parser: their reasons name the accepted range.
NumberParser unsigned_in_range(std::uint64_t min, std::uint64_t max);
NumberParser signed_in_range(std::int64_t min, std::int64_t max);

}  // namespace cli
