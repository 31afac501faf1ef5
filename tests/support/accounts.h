#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace test_support {

// The account fixture tests/support/accounts/NAME.json, for the fake data center.
nlohmann::json account(std::string_view name);

}  // namespace test_support
