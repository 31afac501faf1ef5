#include "models/downloaded_media.h"

#include "models/json_schema.h"
#include "models/json_values.h"

namespace models {

using schema::ObjectSchema;
using Presence = ObjectSchema::Presence;

nlohmann::json DownloadedMedia::serialize() const {
  return {
      {"schema_version", schema_version}, {"asset_id", json_values::text(asset_id)},
      {"path", json_values::text(path)},  {"mime_type", json_values::optional_text(mime_type)},
      {"size_bytes", size_bytes},         {"cached", cached},
  };
}

nlohmann::json DownloadedMedia::json_schema(SchemaGenerator&) {
  return ObjectSchema()
      .property("schema_version", schema::uint32(), Presence::Required)
      .property("asset_id", schema::string(), Presence::Required)
      .property("path",
                schema::described(schema::string(),
                                  "Absolute path to the downloaded file on the MCP/CLI host."),
                Presence::Required)
      .property("mime_type", schema::nullable(schema::string()), Presence::Optional)
      .property("size_bytes", schema::uint64(), Presence::Required)
      .property("cached", schema::boolean(), Presence::Required)
      .build();
}

}  // namespace models
