#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Decoding record fields from generic JSON values. Every failure throws mtproto::Error whose
// text is one of the decoding error forms of decode_errors.h.
namespace models::json_fields {

// How a found value is named in error texts ("integer `5`", "map", ...).
std::string describe(const nlohmann::json& value);

std::string decode_string(const nlohmann::json& value);
std::optional<std::string> decode_optional_string(const nlohmann::json& value);
bool decode_bool(const nlohmann::json& value);
// A non-negative integer not above `max`; `expected` names the type ("usize", "u32", "u64").
std::uint64_t decode_unsigned(const nlohmann::json& value, std::uint64_t max,
                              std::string_view expected);
std::optional<std::uint64_t> decode_optional_unsigned(const nlohmann::json& value,
                                                      std::uint64_t max, std::string_view expected);

// The members of a record given as an object (visited in the object's key order, which is byte
// order) or as an array with one element per field in record order.
class StructFields {
 public:
  StructFields(std::string_view struct_name, std::initializer_list<std::string_view> names);

  // Calls `decode(index, value)` for each field present and returns which fields were present.
  // Unknown keys, a wrong array length and a value of any other kind fail.
  std::vector<bool> visit(
      const nlohmann::json& value,
      const std::function<void(std::size_t, const nlohmann::json&)>& decode) const;

  // Fails with the missing-field text unless field `index` was present.
  void require(const std::vector<bool>& present, std::size_t index) const;

 private:
  std::string expected_;  // "struct Name"
  std::vector<std::string_view> names_;
};

}  // namespace models::json_fields
