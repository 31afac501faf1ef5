#include "mcp/protocol/json_text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <string>

namespace mcp::protocol {

namespace {

using nlohmann::json;

// nlohmann's code for a number that overflows a double.
constexpr int kNumberOverflow = 406;

bool starts_number(char c) { return c == '-' || (c >= '0' && c <= '9'); }

bool in_number(char c) { return starts_number(c) || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// The text with every number beyond a double's range replaced by 0, and the ordinals of those
// numbers among all the numbers of the text, with their signs. Numbers are the runs of number
// characters that start outside strings; nlohmann reads them with strtod, as here (the process
// keeps the "C" locale).
struct Replaced {
  std::string text;
  std::map<std::size_t, double> infinities;
};

Replaced replace_overflowing_numbers(std::string_view text) {
  Replaced replaced;
  replaced.text.reserve(text.size());
  std::size_t ordinal = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '"') {
      std::size_t end = at + 1;
      while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
      end = std::min(end + 1, text.size());
      replaced.text.append(text.substr(at, end - at));
      at = end;
    } else if (starts_number(c)) {
      std::size_t end = at;
      while (end < text.size() && in_number(text[end])) ++end;
      const std::string number(text.substr(at, end - at));
      const double value = std::strtod(number.c_str(), nullptr);
      if (std::isinf(value)) {
        replaced.infinities[ordinal] = value;
        replaced.text += '0';
      } else {
        replaced.text += number;
      }
      ++ordinal;
      at = end;
    } else {
      replaced.text += c;
      ++at;
    }
  }
  return replaced;
}

}  // namespace

json parse_json(std::string_view text) {
  try {
    return json::parse(text);
  } catch (const json::out_of_range& error) {
    if (error.id != kNumberOverflow) throw;
  }
  const Replaced replaced = replace_overflowing_numbers(text);
  std::size_t ordinal = 0;
  return json::parse(replaced.text, [&](int, json::parse_event_t event, json& parsed) {
    if (event != json::parse_event_t::value || !parsed.is_number()) return true;
    if (const auto found = replaced.infinities.find(ordinal); found != replaced.infinities.end()) {
      parsed = found->second;
    }
    ++ordinal;
    return true;
  });
}

}  // namespace mcp::protocol
