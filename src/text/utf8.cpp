#include "text/utf8.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace text {

namespace {

const std::uint8_t* data_of(std::string_view bytes) {
  return reinterpret_cast<const std::uint8_t*>(bytes.data());
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  const auto* data = data_of(bytes);
  const auto length = static_cast<std::int32_t>(bytes.size());
  std::int32_t offset = 0;
  while (offset < length) {
    UChar32 code_point;
    U8_NEXT(data, offset, length, code_point);
    if (code_point < 0) return false;
  }
  return true;
}

std::string to_utf8_lossy(std::string_view bytes) {
  const auto* data = data_of(bytes);
  const auto length = static_cast<std::int32_t>(bytes.size());
  std::string out;
  out.reserve(bytes.size());
  std::int32_t offset = 0;
  while (offset < length) {
    const std::int32_t start = offset;
    UChar32 code_point;
    U8_NEXT(data, offset, length, code_point);
    if (code_point < 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(bytes.substr(start, offset - start));
    }
  }
  return out;
}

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
