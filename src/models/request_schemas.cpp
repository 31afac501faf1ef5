#include "models/json_schema.h"
#include "models/requests.h"

namespace models {
namespace {

using schema::ObjectSchema;
using Presence = ObjectSchema::Presence;

// An optional integer argument: integer or null, with the stated bounds in place of the base
// minimum 0 of the unsigned type.
nlohmann::json bounded(nlohmann::json unsigned_type, std::uint64_t minimum, std::uint64_t maximum,
                       std::string_view description) {
  auto subschema = schema::nullable(std::move(unsigned_type));
  subschema["minimum"] = minimum;
  subschema["maximum"] = maximum;
  return schema::described(std::move(subschema), description);
}

nlohmann::json optional_text(std::string_view description) {
  return schema::described(schema::nullable(schema::string()), description);
}

// Input schemas require only what decoding requires; an output schema would require every
// property, since every field is always written.
Presence decoded_as(const SchemaGenerator& generator, Presence when_decoding) {
  return generator.contract() == SchemaContract::Serialize ? Presence::Required : when_decoding;
}

}  // namespace

nlohmann::json ListChatsRequest::json_schema(SchemaGenerator& generator) {
  const Presence optional = decoded_as(generator, Presence::Optional);
  return ObjectSchema()
      .refuse_unknown_keys()
      .property("query",
                optional_text("Case-insensitive Unicode substring of a display name or username. "
                              "Omit to list all chats."),
                optional)
      .property(
          "limit",
          bounded(schema::usize(), 1, 200, "Number of matches per page (1..200, default 50)."),
          optional)
      .property("cursor",
                optional_text("Opaque continuation from the previous response. Keep query "
                              "unchanged."),
                optional)
      .build();
}

nlohmann::json ReadChatRequest::json_schema(SchemaGenerator& generator) {
  const Presence optional = decoded_as(generator, Presence::Optional);
  auto unread = schema::described(
      schema::boolean(),
      "Only incoming messages unread at the first request. Successful pages mark history read "
      "through the greatest returned ID; the original unread selection stays frozen. Can combine "
      "with count/date filters.");
  unread["default"] = false;
  return ObjectSchema()
      .refuse_unknown_keys()
      .property("chat",
                schema::described(schema::string(),
                                  "Typed chat ID from list_chats (preferred), @username, or an "
                                  "unambiguous display name."),
                Presence::Required)
      .property("count",
                bounded(schema::usize(), 1, 1000000,
                        "Maximum total messages across all pages (1..1000000). Without date "
                        "filters, reads latest messages regardless of age."),
                optional)
      .property("unread", std::move(unread), optional)
      .property("days",
                bounded(schema::uint32(), 1, 36500,
                        "Read the last N rolling 24-hour days. Defaults to 30 only without count, "
                        "unread, or since. Cannot combine with since."),
                optional)
      .property("since",
                optional_text("Inclusive RFC3339 lower date bound with timezone, or YYYY-MM-DD "
                              "(00:00 UTC)."),
                optional)
      .property("until",
                optional_text("Exclusive RFC3339 upper date bound with timezone, or YYYY-MM-DD "
                              "(00:00 UTC). Defaults to now."),
                optional)
      .property("limit",
                bounded(schema::usize(), 1, 200,
                        "Messages per page (1..200). Defaults to min(count, 200) when count is "
                        "set, otherwise 50. Newest first."),
                optional)
      .property("cursor",
                optional_text("Opaque continuation. Reuse chat, count, unread and date "
                              "arguments; time window and unread boundary stay frozen."),
                optional)
      .build();
}

nlohmann::json DownloadMediaRequest::json_schema(SchemaGenerator& generator) {
  const Presence optional = decoded_as(generator, Presence::Optional);
  return ObjectSchema()
      .refuse_unknown_keys()
      .property("asset_id",
                schema::described(schema::string(),
                                  "asset_id returned in a message's media metadata. Downloads "
                                  "exactly one asset."),
                Presence::Required)
      .property("max_bytes",
                bounded(schema::uint64(), 1, 2147483648ull,
                        "Maximum permitted bytes (default 100 MiB, hard ceiling 2 GiB). Streamed "
                        "to private local cache."),
                optional)
      .build();
}

}  // namespace models
