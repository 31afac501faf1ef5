#include "mcp/no_arguments.h"

#include "models/json_field_decoding.h"

namespace mcp {

NoArguments NoArguments::deserialize(const nlohmann::json& value) {
  static const models::json_fields::StructFields fields("NoArguments", {});
  fields.visit(value, [](std::size_t, const nlohmann::json&) {});
  return {};
}

nlohmann::json NoArguments::json_schema(models::SchemaGenerator&) {
  return nlohmann::json{{"type", "object"}, {"additionalProperties", false}};
}

}  // namespace mcp
