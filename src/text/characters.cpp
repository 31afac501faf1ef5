#include "text/characters.h"

#include "mtproto/utf8.h"

namespace text {

std::string first_characters(std::string_view text, std::size_t limit) {
  std::string valid = mtproto::utf8::repair(text);
  std::size_t end = 0;
  for (std::size_t count = 0; count < limit && end < valid.size(); ++count) {
    end += mtproto::utf8::decode(valid, end).length;
  }
  valid.resize(end);
  return valid;
}

}  // namespace text
