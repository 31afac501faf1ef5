#pragma once

#include <openssl/bn.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "mtproto/bytes.h"

namespace mtproto::crypto::testing {

struct BnFree {
  void operator()(BIGNUM* n) const { BN_free(n); }
};

inline Bytes from_hex(std::string_view hex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument("bad hex digit");
  };
  if (hex.size() % 2 != 0) throw std::invalid_argument("odd hex length");
  Bytes out(hex.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<std::uint8_t>(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
  }
  return out;
}

inline std::string to_hex(ByteView bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (std::uint8_t byte : bytes) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

// Reads `name = value` lines of a fixture under mtproto/tests/fixtures ('#' starts a comment).
inline std::map<std::string, std::string> load_fixture(const std::string& file) {
  std::ifstream in(std::string(VINTORAK_SOURCE_DIR) + "/mtproto/tests/fixtures/" + file);
  if (!in) throw std::runtime_error("missing fixture " + file);
  std::map<std::string, std::string> values;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto equals = line.find(" = ");
    if (equals == std::string::npos) continue;
    values[line.substr(0, equals)] = line.substr(equals + 3);
  }
  return values;
}

// A fixture of hexadecimal byte strings.
class HexFixture {
 public:
  explicit HexFixture(const std::string& file) : values_(load_fixture(file)) {}
  Bytes operator[](const std::string& name) const { return from_hex(values_.at(name)); }
  const std::string& text(const std::string& name) const { return values_.at(name); }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace mtproto::crypto::testing
