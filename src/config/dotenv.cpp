#include "config/dotenv.h"

#include <map>
#include <optional>
#include <string_view>

#include "mtproto/utf8.h"

namespace config {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }

class DotenvParser {
 public:
  DotenvParser(std::string_view text, const VariableLookup& environment)
      : text_(text), environment_(environment) {}

  std::vector<DotenvEntry> run() {
    if (!mtproto::utf8::is_valid(text_)) fail("the file is not valid UTF-8");
    if (text_.starts_with(kByteOrderMark)) pos_ = kByteOrderMark.size();
    std::vector<DotenvEntry> entries;
    while (true) {
      skip_blanks();
      if (at_end()) break;
      if (at_line_end()) {
        skip_line_end();
        continue;
      }
      if (peek() == '#') {
        skip_comment();
        continue;
      }
      DotenvEntry entry = read_entry();
      values_bytes_ += entry.value.size();
      if (values_bytes_ > kMaxDotenvBytes) fail("the values are too large");
      earlier_[entry.key] = entry.value;
      entries.push_back(std::move(entry));
    }
    return entries;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const { throw DotenvSyntaxError(line_, what); }

  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  bool at_line_end() const {
    return !at_end() && (peek() == '\n' || (peek() == '\r' && text_.substr(pos_, 2) == "\r\n"));
  }
  void skip_line_end() {
    pos_ += peek() == '\r' ? 2 : 1;
    ++line_;
  }
  void skip_blanks() {
    while (!at_end() && is_blank(peek())) ++pos_;
  }
  void skip_comment() {
    while (!at_end() && !at_line_end()) ++pos_;
  }
  // Consumes one character of a quoted value, counting lines.
  char take() {
    const char c = text_[pos_++];
    if (c == '\n') ++line_;
    return c;
  }

  DotenvEntry read_entry() {
    if (text_.substr(pos_).starts_with("export") && pos_ + 6 < text_.size() &&
        is_blank(text_[pos_ + 6])) {
      pos_ += 6;
      skip_blanks();
    }
    const std::size_t key_start = pos_;
    if (at_end() || !is_name_start(peek())) fail("expected a key");
    while (!at_end() && (is_name_char(peek()) || peek() == '.')) ++pos_;
    DotenvEntry entry;
    entry.key = std::string(text_.substr(key_start, pos_ - key_start));
    skip_blanks();
    if (at_end() || peek() != '=') fail("expected '=' after the key");
    ++pos_;
    skip_blanks();
    if (!at_end() && peek() == '\'') {
      entry.value = read_single_quoted();
      end_of_quoted_entry();
    } else if (!at_end() && peek() == '"') {
      entry.value = read_double_quoted();
      end_of_quoted_entry();
    } else {
      entry.value = read_unquoted();
    }
    return entry;
  }

  void end_of_quoted_entry() {
    skip_blanks();
    if (at_end() || at_line_end()) return;
    if (peek() == '#') return skip_comment();
    fail("unexpected text after a quoted value");
  }

  std::string read_single_quoted() {
    ++pos_;
    std::string value;
    while (!at_end() && peek() != '\'') value += take();
    if (at_end()) fail("unterminated single-quoted value");
    ++pos_;
    return value;
  }

  std::string read_double_quoted() {
    ++pos_;
    std::string value;
    while (!at_end() && peek() != '"') {
      const char c = take();
      if (c == '\\') {
        value += escaped(std::string_view("\\\"'$nrt"));
      } else if (c == '$') {
        substitute(value);
      } else {
        value += c;
      }
    }
    if (at_end()) fail("unterminated double-quoted value");
    ++pos_;
    return value;
  }

  std::string read_unquoted() {
    std::string value;
    while (!at_end() && !at_line_end()) {
      const char c = peek();
      if (c == '#' && (value.empty() || is_blank(value.back()))) {
        skip_comment();
        break;
      }
      ++pos_;
      if (c == '\\') {
        value += escaped(std::string_view("\\\"'$# "));
      } else if (c == '$') {
        substitute(value);
      } else if (c == '"' || c == '\'') {
        fail("a quote inside an unquoted value must be escaped");
      } else {
        value += c;
      }
    }
    while (!value.empty() && is_blank(value.back())) value.pop_back();
    return value;
  }

  // The character after a backslash; `allowed` lists the escapable ones.
  std::string escaped(std::string_view allowed) {
    if (at_end() || allowed.find(peek()) == std::string_view::npos) fail("invalid escape");
    switch (const char c = take()) {
      case 'n':
        return "\n";
      case 'r':
        return "\r";
      case 't':
        return "\t";
      default:
        return std::string(1, c);
    }
  }

  // After a "$": `NAME` or `{NAME}` is replaced by its value; a "$" followed by anything else
  // stays itself. The value is appended to `value`, within what all values may hold.
  void substitute(std::string& value) {
    std::string name;
    if (!at_end() && peek() == '{') {
      ++pos_;
      while (!at_end() && is_name_char(peek())) name += text_[pos_++];
      if (at_end() || peek() != '}' || name.empty()) fail("invalid ${NAME} substitution");
      ++pos_;
    } else if (!at_end() && is_name_start(peek())) {
      while (!at_end() && is_name_char(peek())) name += text_[pos_++];
    } else {
      value += '$';
      return;
    }
    const std::optional<std::string> from_environment = environment_(name);
    const auto earlier = earlier_.find(name);
    std::string_view replacement;
    if (from_environment) {
      replacement = *from_environment;
    } else if (earlier != earlier_.end()) {
      replacement = earlier->second;
    }
    if (values_bytes_ + value.size() + replacement.size() > kMaxDotenvBytes) {
      fail("the values are too large");
    }
    value += replacement;
  }

  std::string_view text_;
  const VariableLookup& environment_;
  std::map<std::string, std::string> earlier_;
  std::size_t values_bytes_ = 0;  // of the entries read so far
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
};

}  // namespace

std::vector<DotenvEntry> parse_dotenv(std::string_view text, const VariableLookup& environment) {
  return DotenvParser(text, environment).run();
}

}  // namespace config
