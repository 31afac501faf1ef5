#include "service/search_text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdint>

namespace service {

namespace {

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

std::string normalize(std::string_view text) {
  const icu::UnicodeString decoded = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));

  // Indices in UTF-16 units; stepping by code points keeps surrogate pairs whole.
  int32_t start = 0;
  int32_t end = decoded.length();
  while (start < end && u_isUWhiteSpace(decoded.char32At(start))) {
    start = decoded.moveIndex32(start, 1);
  }
  while (end > start) {
    const int32_t before = decoded.moveIndex32(end, -1);
    if (!u_isUWhiteSpace(decoded.char32At(before))) break;
    end = before;
  }
  while (start < end && decoded.charAt(start) == u'@') ++start;

  icu::UnicodeString rest(decoded, start, end - start);
  rest.toLower(icu::Locale::getRoot());
  std::string normalized;
  rest.toUTF8String(normalized);
  return normalized;
}

bool chat_matches(const models::ChatSummary& chat, std::string_view normalized_query) {
  if (normalized_query.empty()) return true;
  if (contains(normalize(chat.name), normalized_query)) return true;
  return chat.username && contains(normalize(*chat.username), normalized_query);
}

}  // namespace service
