#pragma once

#include <cstdint>
#include <string>

namespace service {

// A Unix time in seconds as an RFC 3339 time stamp in UTC with whole seconds and the offset
// written Z: YYYY-MM-DDTHH:MM:SSZ. Every signed 32-bit time (1901 to 2038) has this form.
std::string rfc3339_utc(std::int32_t unix_seconds);

}  // namespace service
