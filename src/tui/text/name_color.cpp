#include <charconv>

#include "tui/text/text.h"

namespace tui::text {

uint8_t name_color_index(std::string_view id) {
  const size_t colon = id.rfind(':');
  std::string_view number = colon == std::string_view::npos ? id : id.substr(colon + 1);
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  uint64_t value = 0;
  const char* end = number.data() + number.size();
  const auto [stop, error] = std::from_chars(number.data(), end, value);
  if (number.empty() || error != std::errc() || stop != end) return 0;
  return static_cast<uint8_t>(value % 7);
}

}  // namespace tui::text
