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
#include "support/hex.h"

namespace mtproto::crypto::testing {

struct BnFree {
  void operator()(BIGNUM* n) const { BN_free(n); }
};

using test_support::from_hex;

// The published vectors are written in upper case.
inline std::string to_hex(ByteView bytes) {
  return test_support::to_hex(bytes, test_support::HexCase::Upper);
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
