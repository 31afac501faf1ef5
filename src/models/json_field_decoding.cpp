#include "models/json_field_decoding.h"

#include <algorithm>

#include "models/decode_errors.h"
#include "mtproto/error.h"

namespace models::json_fields {

std::string describe(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return std::string(decode_errors::kNull);
    case nlohmann::json::value_t::boolean:
      return decode_errors::boolean(value.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return decode_errors::integer(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      return decode_errors::integer(value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
      return decode_errors::floating_point(value.get<double>());
    case nlohmann::json::value_t::string:
      return decode_errors::string(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::array:
      return std::string(decode_errors::kSequence);
    case nlohmann::json::value_t::object:
      return std::string(decode_errors::kMap);
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
      break;
  }
  return "bytes";
}

std::string decode_string(const nlohmann::json& value) {
  if (!value.is_string()) {
    throw mtproto::Error(decode_errors::invalid_type(describe(value), "a string"));
  }
  return value.get<std::string>();
}

std::optional<std::string> decode_optional_string(const nlohmann::json& value) {
  if (value.is_null()) return std::nullopt;
  return decode_string(value);
}

bool decode_bool(const nlohmann::json& value) {
  if (!value.is_boolean()) {
    throw mtproto::Error(decode_errors::invalid_type(describe(value), "a boolean"));
  }
  return value.get<bool>();
}

std::uint64_t decode_unsigned(const nlohmann::json& value, std::uint64_t max,
                              std::string_view expected) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number <= max) return number;
    throw mtproto::Error(decode_errors::invalid_value(describe(value), expected));
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    // The JSON reader keeps "-0" as a signed integer zero, which is not negative.
    if (number == 0) return 0;
    throw mtproto::Error(decode_errors::invalid_value(describe(value), expected));
  }
  throw mtproto::Error(decode_errors::invalid_type(describe(value), expected));
}

std::optional<std::uint64_t> decode_optional_unsigned(const nlohmann::json& value,
                                                      std::uint64_t max,
                                                      std::string_view expected) {
  if (value.is_null()) return std::nullopt;
  return decode_unsigned(value, max, expected);
}

StructFields::StructFields(std::string_view struct_name,
                           std::initializer_list<std::string_view> names)
    : expected_("struct " + std::string(struct_name)), names_(names) {}

std::vector<bool> StructFields::visit(
    const nlohmann::json& value,
    const std::function<void(std::size_t, const nlohmann::json&)>& decode) const {
  std::vector<bool> present(names_.size(), false);
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      const auto found = std::find(names_.begin(), names_.end(), key);
      if (found == names_.end()) {
        throw mtproto::Error(decode_errors::unknown_field(key, names_));
      }
      const auto index = static_cast<std::size_t>(found - names_.begin());
      decode(index, member);
      present[index] = true;
    }
    return present;
  }
  if (value.is_array()) {
    const std::size_t given = std::min(value.size(), names_.size());
    for (std::size_t index = 0; index < given; ++index) {
      decode(index, value[index]);
      present[index] = true;
    }
    if (value.size() < names_.size()) {
      throw mtproto::Error(decode_errors::invalid_length(
          value.size(), expected_ + " with " + std::to_string(names_.size()) + " elements"));
    }
    if (value.size() > names_.size()) {
      throw mtproto::Error(decode_errors::invalid_length(value.size(), "fewer elements in array"));
    }
    return present;
  }
  throw mtproto::Error(decode_errors::invalid_type(describe(value), expected_));
}

void StructFields::require(const std::vector<bool>& present, std::size_t index) const {
  if (!present[index]) throw mtproto::Error(decode_errors::missing_field(names_[index]));
}

}  // namespace models::json_fields
