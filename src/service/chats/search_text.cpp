#include "service/chats/search_text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdint>

#include "text/trim.h"

namespace service {

namespace {

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

std::string normalize(std::string_view text) {
  std::string_view rest = ::text::trim_unicode_whitespace(text);
  while (!rest.empty() && rest.front() == '@') rest.remove_prefix(1);

  icu::UnicodeString decoded = icu::UnicodeString::fromUTF8(
      icu::StringPiece(rest.data(), static_cast<int32_t>(rest.size())));
  decoded.toLower(icu::Locale::getRoot());
  std::string normalized;
  decoded.toUTF8String(normalized);
  return normalized;
}

bool chat_matches(const models::ChatSummary& chat, std::string_view normalized_query) {
  if (normalized_query.empty()) return true;
  if (contains(normalize(chat.name), normalized_query)) return true;
  return chat.username && contains(normalize(*chat.username), normalized_query);
}

}  // namespace service
