#include "models/error_json.h"

#include <nlohmann/json.hpp>

namespace models {

nlohmann::json error_json(const std::string& code, const std::string& message) {
  return nlohmann::json{{"error", {{"code", code}, {"message", message}}}, {"schema_version", 1u}};
}

}  // namespace models
