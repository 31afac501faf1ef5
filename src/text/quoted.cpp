#include "text/quoted.h"

#include <cstdio>

#include "mtproto/utf8.h"

namespace text {

namespace {

std::string hex_escape(unsigned code) {
  char escape[16];
  std::snprintf(escape, sizeof escape, "\\u{%x}", code);
  return escape;
}

}  // namespace

std::string quoted(std::string_view value) {
  const std::string valid = mtproto::utf8::repair(value);
  std::string out = "\"";
  for (std::size_t i = 0; i < valid.size(); ++i) {
    const auto byte = static_cast<unsigned char>(valid[i]);
    const bool c1_control =
        byte == 0xC2 && i + 1 < valid.size() && static_cast<unsigned char>(valid[i + 1]) <= 0x9F;
    if (c1_control) {
      out += hex_escape(static_cast<unsigned char>(valid[++i]));
      continue;
    }
    switch (byte) {
      case '\0':
        out += "\\0";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          out += hex_escape(byte);
        } else {
          out += valid[i];
        }
    }
  }
  return out + "\"";
}

}  // namespace text
