#include "support/accounts.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace test_support {

nlohmann::json account(std::string_view name) {
  const std::string path =
      std::string(VINTORAK_SOURCE_DIR) + "/tests/support/accounts/" + std::string(name) + ".json";
  std::ifstream file(path);
  if (!file) throw std::runtime_error("no account fixture " + path);
  return nlohmann::json::parse(file);
}

}  // namespace test_support
