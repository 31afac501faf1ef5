#include "tui/app/search_edit.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace tui::app {
namespace {

const std::uint8_t* bytes_of(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

// Where the character before `end` starts.
std::int32_t previous_start(std::string_view text, std::int32_t end, UChar32& code_point) {
  U8_PREV(bytes_of(text), 0, end, code_point);
  return end;
}

bool is_white_space(UChar32 code_point) { return code_point >= 0 && u_isUWhiteSpace(code_point); }

}  // namespace

std::string append_within(std::string_view text, std::string_view addition, std::size_t max_chars) {
  std::size_t chars = 0;
  for (std::int32_t at = 0, size = static_cast<std::int32_t>(text.size()); at < size; ++chars) {
    U8_FWD_1(bytes_of(text), at, size);
  }
  std::int32_t taken = 0;
  const auto size = static_cast<std::int32_t>(addition.size());
  for (; taken < size && chars < max_chars; ++chars) U8_FWD_1(bytes_of(addition), taken, size);
  std::string result(text);
  result.append(addition.substr(0, static_cast<std::size_t>(taken)));
  return result;
}

std::string without_last_char(std::string_view text) {
  if (text.empty()) return {};
  UChar32 code_point = 0;
  return std::string(
      text.substr(0, static_cast<std::size_t>(previous_start(
                         text, static_cast<std::int32_t>(text.size()), code_point))));
}

std::string without_last_word(std::string_view text) {
  auto end = static_cast<std::int32_t>(text.size());
  UChar32 code_point = 0;
  while (end > 0) {
    const std::int32_t start = previous_start(text, end, code_point);
    if (!is_white_space(code_point)) break;
    end = start;
  }
  while (end > 0) {
    const std::int32_t start = previous_start(text, end, code_point);
    if (is_white_space(code_point)) break;
    end = start;
  }
  return std::string(text.substr(0, static_cast<std::size_t>(end)));
}

}  // namespace tui::app
