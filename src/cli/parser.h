#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/definition.h"

namespace cli {

enum class ErrorKind {
  DisplayHelp,     // -h, --help or the help subcommand: the text is the help
  DisplayVersion,  // -V or --version: the text is the version line
  DisplayHelpOnMissingArgumentOrSubcommand,  // a bare invocation: the text is the help
  UnknownArgument,
  InvalidSubcommand,
  MissingValue,
  UnexpectedValue,
  ValueValidation,
  InvalidUtf8,
  ArgumentConflict,
  ArgumentRepeated,
  MissingRequiredArgument,
  MissingSubcommand,
};

// What the parser hands back instead of matches: a request to show help or the
// version, or a refused command line. `text` is the rendered text, plain, ending
// with a newline, exactly as it is printed.
struct ParseError {
  ErrorKind kind;
  std::string text;

  // Help and version requests are answers, not failures.
  bool is_display_request() const {
    return kind == ErrorKind::DisplayHelp || kind == ErrorKind::DisplayVersion;
  }
};

// A flag's presence, the bytes of a text or path value, or a number.
using MatchedValue = std::variant<bool, std::string, std::uint64_t>;

// The accepted command line, keyed by argument id. Defaults are filled in.
struct Matches {
  std::string subcommand;  // empty when the command line named none
  std::map<std::string, MatchedValue, std::less<>> values;

  bool flag(std::string_view id) const;
  std::optional<std::string> text(std::string_view id) const;
  std::optional<std::uint64_t> number(std::string_view id) const;
};

// Parses `args` (without the program name) against `root`.
std::variant<Matches, ParseError> parse(const CommandDefinition& root,
                                        const std::vector<std::string>& args);

}  // namespace cli
