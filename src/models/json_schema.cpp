#include "models/json_schema.h"

namespace models::schema {

nlohmann::json string() { return {{"type", "string"}}; }

nlohmann::json boolean() { return {{"type", "boolean"}}; }

nlohmann::json int32() { return {{"type", "integer"}, {"format", "int32"}}; }

nlohmann::json uint32() { return {{"type", "integer"}, {"format", "uint32"}, {"minimum", 0u}}; }

nlohmann::json uint64() { return {{"type", "integer"}, {"format", "uint64"}, {"minimum", 0u}}; }

nlohmann::json usize() { return {{"type", "integer"}, {"format", "uint"}, {"minimum", 0u}}; }

nlohmann::json float64() { return {{"type", "number"}, {"format", "double"}}; }

nlohmann::json nullable(nlohmann::json scalar) {
  scalar["type"] = nlohmann::json::array({scalar["type"], "null"});
  return scalar;
}

nlohmann::json optional_record(nlohmann::json reference) {
  return {{"anyOf", nlohmann::json::array({std::move(reference), {{"type", "null"}}})}};
}

nlohmann::json array_of(nlohmann::json items) {
  return {{"type", "array"}, {"items", std::move(items)}};
}

nlohmann::json described(nlohmann::json subschema, std::string_view description) {
  subschema["description"] = std::string(description);
  return subschema;
}

ObjectSchema& ObjectSchema::property(std::string_view name, nlohmann::json subschema,
                                     Presence presence) {
  properties_[std::string(name)] = std::move(subschema);
  if (presence == Presence::Required) required_.emplace_back(name);
  return *this;
}

ObjectSchema& ObjectSchema::refuse_unknown_keys() {
  refuse_unknown_keys_ = true;
  return *this;
}

nlohmann::json ObjectSchema::build() const {
  nlohmann::json object = {{"type", "object"}, {"properties", properties_}};
  if (refuse_unknown_keys_) object["additionalProperties"] = false;
  if (!required_.empty()) object["required"] = required_;
  return object;
}

}  // namespace models::schema
