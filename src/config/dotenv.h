#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace config {

struct DotenvEntry {
  std::string key;
  std::string value;
};

// A `.env` text that does not follow the syntax below. The line helps tests and
// debugging; users only ever see the one fixed sentence of the configuration.
class DotenvSyntaxError : public std::runtime_error {
 public:
  DotenvSyntaxError(std::size_t line, const std::string& what)
      : std::runtime_error(what), line_(line) {}
  std::size_t line() const { return line_; }

 private:
  std::size_t line_;
};

// The most `.env` may hold, and the most the values of all its entries may hold together once
// their variables are substituted: entries that expand each other double at every line.
inline constexpr std::size_t kMaxDotenvBytes = std::size_t{1} << 20;

// The value of a process environment variable, absent when unset or not text.
using VariableLookup = std::function<std::optional<std::string>(const std::string& name)>;

// Reads `.env` text: one `KEY=VALUE` per line, after a UTF-8 byte-order mark that some editors
// write; blank lines and lines starting with `#` are skipped; `export` may precede the key; white
// space around `=` is allowed. Values are unquoted (up to the end of the line or a ` #` comment,
// trailing blanks dropped), single-quoted (taken literally, may span lines) or double-quoted
// (escapes
// \\ \" \' \$ \n \r \t, may span lines). In unquoted and double-quoted values
// `$NAME` and `${NAME}` are replaced by the variable from `environment`, else by the
// latest earlier entry of the file, else by nothing. Entries are returned in file
// order; throws DotenvSyntaxError, also when the values together pass kMaxDotenvBytes.
std::vector<DotenvEntry> parse_dotenv(std::string_view text, const VariableLookup& environment);

}  // namespace config
