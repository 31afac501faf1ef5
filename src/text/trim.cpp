#include "text/trim.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace text {

namespace {

const std::uint8_t* data_of(std::string_view bytes) {
  return reinterpret_cast<const std::uint8_t*>(bytes.data());
}

}  // namespace

std::string_view trim_unicode_whitespace(std::string_view utf8) {
  const auto* data = data_of(utf8);
  std::int32_t begin = 0;
  auto end = static_cast<std::int32_t>(utf8.size());
  while (begin < end) {
    std::int32_t next = begin;
    UChar32 code_point;
    U8_NEXT(data, next, end, code_point);
    if (code_point < 0 || !u_isUWhiteSpace(code_point)) break;
    begin = next;
  }
  while (end > begin) {
    std::int32_t previous = end;
    UChar32 code_point;
    U8_PREV(data, begin, previous, code_point);
    if (code_point < 0 || !u_isUWhiteSpace(code_point)) break;
    end = previous;
  }
  return utf8.substr(begin, end - begin);
}

}  // namespace text
