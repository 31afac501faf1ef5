#pragma once

#include <cstdint>

namespace test_support {

// Well-formed API credentials; the fake data center takes any.
inline constexpr std::int32_t kApiId = 12345;
inline constexpr const char* kApiIdText = "12345";
inline constexpr const char* kApiHash = "0123456789abcdef0123456789abcdef";

}  // namespace test_support
