#pragma once

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "mtproto/utf8.h"

// Field conversions shared by the records' `serialize`. Text is repaired to valid UTF-8 on the
// way out, so a value built from outside text always prints.
namespace models::json_values {

inline nlohmann::json text(std::string_view value) { return mtproto::utf8::repair(value); }

inline nlohmann::json optional_text(const std::optional<std::string>& value) {
  return value ? text(*value) : nlohmann::json(nullptr);
}

template <class Number>
nlohmann::json optional_number(const std::optional<Number>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// A double that is not finite has no JSON form and is written as null.
inline nlohmann::json float64(double value) {
  return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json(nullptr);
}

inline nlohmann::json optional_float64(const std::optional<double>& value) {
  return value ? float64(*value) : nlohmann::json(nullptr);
}

template <class Record>
nlohmann::json optional_record(const std::optional<Record>& value) {
  return value ? value->serialize() : nlohmann::json(nullptr);
}

template <class Records>
nlohmann::json records(const Records& values) {
  nlohmann::json array = nlohmann::json::array();
  for (const auto& value : values) array.push_back(value.serialize());
  return array;
}

}  // namespace models::json_values
