#include "models/chat_records.h"

#include "models/json_schema.h"
#include "models/json_values.h"
#include "models/json_writer.h"

namespace models {

using schema::ObjectSchema;
using Presence = ObjectSchema::Presence;

nlohmann::json ChatSummary::serialize() const {
  return {
      {"id", json_values::text(id)},
      {"name", json_values::text(name)},
      {"username", json_values::optional_text(username)},
      {"kind", json_values::text(kind)},
      {"unread_count", json_values::optional_number(unread_count)},
  };
}

// Members in byte order of their keys, as serialize() prints them.
void ChatSummary::write_json(JsonWriter& out) const {
  out.begin_object();
  out.key("id").text(id);
  out.key("kind").text(kind);
  out.key("name").text(name);
  out.key("unread_count").optional_number(unread_count);
  out.key("username").optional_text(username);
  out.end_object();
}

nlohmann::json ChatSummary::json_schema(SchemaGenerator&) {
  return ObjectSchema()
      .property("id", schema::string(), Presence::Required)
      .property("name", schema::string(), Presence::Required)
      .property("username", schema::nullable(schema::string()), Presence::Optional)
      .property("kind", schema::described(schema::string(), "user, group, or channel."),
                Presence::Required)
      .property("unread_count", schema::nullable(schema::int32()), Presence::Optional)
      .build();
}

nlohmann::json ChatPage::serialize() const {
  return {
      {"schema_version", schema_version},
      {"chats", json_values::records(chats)},
      {"next_cursor", json_values::optional_text(next_cursor)},
      {"scanned", scanned},
      {"complete", complete},
  };
}

nlohmann::json ChatPage::json_schema(SchemaGenerator& generator) {
  return ObjectSchema()
      .property("schema_version", schema::uint32(), Presence::Required)
      .property("chats", schema::array_of(generator.reference<ChatSummary>()), Presence::Required)
      .property("next_cursor", schema::nullable(schema::string()), Presence::Optional)
      .property("scanned",
                schema::described(schema::usize(),
                                  "Number of dialogs inspected in this request, including "
                                  "non-matches."),
                Presence::Required)
      .property("complete",
                schema::described(schema::boolean(),
                                  "True only when all available dialogs have been "
                                  "searched/listed."),
                Presence::Required)
      .build();
}

}  // namespace models
