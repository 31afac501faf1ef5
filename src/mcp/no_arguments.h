#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

namespace models {
class SchemaGenerator;
}

namespace mcp {

// The arguments of a tool that takes none: any key is refused, never ignored.
struct NoArguments {
  static constexpr std::string_view schema_name = "NoArguments";

  // Throws mtproto::Error ("unknown field `x`, there are no fields").
  static NoArguments deserialize(const nlohmann::json& value);
  // An object schema that admits no property: `type` "object", `additionalProperties` false.
  static nlohmann::json json_schema(models::SchemaGenerator& generator);
};

}  // namespace mcp
