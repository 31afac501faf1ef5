#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The texts of decoding errors, shared by the request decoders and the token reader. They name
// the found value and what was expected, in one fixed wording that front ends show verbatim.
namespace models::decode_errors {

std::string unknown_field(std::string_view key, std::span<const std::string_view> fields);
std::string missing_field(std::string_view field);
std::string duplicate_field(std::string_view field);
std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);

// Descriptions of a found value, as the texts above insert them.
inline constexpr std::string_view kNull = "null";
inline constexpr std::string_view kSequence = "sequence";
inline constexpr std::string_view kMap = "map";
std::string boolean(bool value);
std::string integer(std::int64_t value);
std::string integer(std::uint64_t value);
std::string floating_point(double value);
std::string string(std::string_view value);

}  // namespace models::decode_errors
