#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace models {

// The error object every front end prints: `error` with `code` and `message`,
// and `schema_version` 1.
nlohmann::json error_json(const std::string& code, const std::string& message);

}  // namespace models
