#include "models/message_records.h"

#include "models/json_schema.h"
#include "models/json_values.h"
#include "models/json_writer.h"

namespace models {

using schema::ObjectSchema;
using Presence = ObjectSchema::Presence;

nlohmann::json SenderSummary::serialize() const {
  return {
      {"id", json_values::text(id)},
      {"name", json_values::optional_text(name)},
      {"username", json_values::optional_text(username)},
  };
}

// Members in byte order of their keys, as serialize() prints them.
void SenderSummary::write_json(JsonWriter& out) const {
  out.begin_object();
  out.key("id").text(id);
  out.key("name").optional_text(name);
  out.key("username").optional_text(username);
  out.end_object();
}

nlohmann::json SenderSummary::json_schema(SchemaGenerator&) {
  return ObjectSchema()
      .property("id", schema::string(), Presence::Required)
      .property("name", schema::nullable(schema::string()), Presence::Optional)
      .property("username", schema::nullable(schema::string()), Presence::Optional)
      .build();
}

nlohmann::json MediaAsset::serialize() const {
  return {
      {"asset_id", json_values::text(asset_id)},
      {"kind", json_values::text(kind)},
      {"mime_type", json_values::optional_text(mime_type)},
      {"file_name", json_values::optional_text(file_name)},
      {"size_bytes", json_values::optional_number(size_bytes)},
      {"width", json_values::optional_number(width)},
      {"height", json_values::optional_number(height)},
      {"duration_seconds", json_values::optional_float64(duration_seconds)},
  };
}

void MediaAsset::write_json(JsonWriter& out) const {
  out.begin_object();
  out.key("asset_id").text(asset_id);
  out.key("duration_seconds").optional_float64(duration_seconds);
  out.key("file_name").optional_text(file_name);
  out.key("height").optional_number(height);
  out.key("kind").text(kind);
  out.key("mime_type").optional_text(mime_type);
  out.key("size_bytes").optional_number(size_bytes);
  out.key("width").optional_number(width);
  out.end_object();
}

nlohmann::json MediaAsset::json_schema(SchemaGenerator&) {
  return ObjectSchema()
      .property("asset_id", schema::string(), Presence::Required)
      .property("kind",
                schema::described(schema::string(),
                                  "photo, audio, voice, video, video_note, document, sticker, or "
                                  "animation."),
                Presence::Required)
      .property("mime_type", schema::nullable(schema::string()), Presence::Optional)
      .property("file_name", schema::nullable(schema::string()), Presence::Optional)
      .property("size_bytes", schema::nullable(schema::uint64()), Presence::Optional)
      .property("width", schema::nullable(schema::uint32()), Presence::Optional)
      .property("height", schema::nullable(schema::uint32()), Presence::Optional)
      .property("duration_seconds", schema::nullable(schema::float64()), Presence::Optional)
      .build();
}

nlohmann::json MessageRecord::serialize() const {
  return {
      {"id", id},
      {"date", json_values::text(date)},
      {"sender", json_values::optional_record(sender)},
      {"outgoing", outgoing},
      {"text", json_values::text(text)},
      {"reply_to_message_id", json_values::optional_number(reply_to_message_id)},
      {"edited_at", json_values::optional_text(edited_at)},
      {"grouped_id", json_values::optional_text(grouped_id)},
      {"media", json_values::records(media)},
      {"service_action", json_values::optional_text(service_action)},
  };
}

void MessageRecord::write_json(JsonWriter& out) const {
  out.begin_object();
  out.key("date").text(date);
  out.key("edited_at").optional_text(edited_at);
  out.key("grouped_id").optional_text(grouped_id);
  out.key("id").number(id);
  out.key("media").records(media);
  out.key("outgoing").boolean(outgoing);
  out.key("reply_to_message_id").optional_number(reply_to_message_id);
  out.key("sender").optional_record(sender);
  out.key("service_action").optional_text(service_action);
  out.key("text").text(text);
  out.end_object();
}

nlohmann::json MessageRecord::json_schema(SchemaGenerator& generator) {
  return ObjectSchema()
      .property("id", schema::int32(), Presence::Required)
      .property("date", schema::string(), Presence::Required)
      .property("sender", schema::optional_record(generator.reference<SenderSummary>()),
                Presence::Optional)
      .property("outgoing", schema::boolean(), Presence::Required)
      .property("text", schema::string(), Presence::Required)
      .property("reply_to_message_id", schema::nullable(schema::int32()), Presence::Optional)
      .property("edited_at", schema::nullable(schema::string()), Presence::Optional)
      .property("grouped_id",
                schema::described(schema::nullable(schema::string()),
                                  "Album/group identifier as a string to avoid JavaScript "
                                  "integer rounding."),
                Presence::Optional)
      .property("media", schema::array_of(generator.reference<MediaAsset>()), Presence::Required)
      .property("service_action",
                schema::described(schema::nullable(schema::string()),
                                  "Description of a service event or non-downloadable media "
                                  "when available."),
                Presence::Optional)
      .build();
}

nlohmann::json UnreadSnapshot::serialize() const {
  return {
      {"read_inbox_max_id", read_inbox_max_id},
      {"top_message_id", top_message_id},
      {"unread_count", unread_count},
      {"unread_mark", unread_mark},
  };
}

void UnreadSnapshot::write_json(JsonWriter& out) const {
  out.begin_object();
  out.key("read_inbox_max_id").number(read_inbox_max_id);
  out.key("top_message_id").number(top_message_id);
  out.key("unread_count").number(unread_count);
  out.key("unread_mark").boolean(unread_mark);
  out.end_object();
}

nlohmann::json UnreadSnapshot::json_schema(SchemaGenerator&) {
  return ObjectSchema()
      .refuse_unknown_keys()
      .property("read_inbox_max_id", schema::int32(), Presence::Required)
      .property("top_message_id", schema::int32(), Presence::Required)
      .property("unread_count", schema::int32(), Presence::Required)
      .property("unread_mark",
                schema::described(schema::boolean(),
                                  "Manual chat-level unread mark; does not make already-read "
                                  "messages unread again."),
                Presence::Required)
      .build();
}

nlohmann::json MessagePage::serialize() const {
  nlohmann::json page = {
      {"schema_version", schema_version},
      {"chat", chat.serialize()},
      {"since", json_values::text(since)},
      {"until", json_values::text(until)},
      {"order", json_values::text(order)},
      {"messages", json_values::records(messages)},
      {"next_cursor", json_values::optional_text(next_cursor)},
      {"complete", complete},
  };
  if (unread_snapshot) page["unread_snapshot"] = unread_snapshot->serialize();
  if (read_through_message_id) page["read_through_message_id"] = *read_through_message_id;
  return page;
}

void MessagePage::write_json(JsonWriter& out) const {
  out.begin_object();
  out.key("chat");
  chat.write_json(out);
  out.key("complete").boolean(complete);
  out.key("messages").records(messages);
  out.key("next_cursor").optional_text(next_cursor);
  out.key("order").text(order);
  if (read_through_message_id) out.key("read_through_message_id").number(*read_through_message_id);
  out.key("schema_version").number(schema_version);
  out.key("since").text(since);
  if (unread_snapshot) {
    out.key("unread_snapshot");
    unread_snapshot->write_json(out);
  }
  out.key("until").text(until);
  out.end_object();
}

nlohmann::json MessagePage::json_schema(SchemaGenerator& generator) {
  return ObjectSchema()
      .property("schema_version", schema::uint32(), Presence::Required)
      .property("chat", generator.reference<ChatSummary>(), Presence::Required)
      .property("since", schema::string(), Presence::Required)
      .property("until", schema::string(), Presence::Required)
      .property("order", schema::string(), Presence::Required)
      .property("unread_snapshot",
                schema::described(schema::optional_record(generator.reference<UnreadSnapshot>()),
                                  "Telegram read state captured on the first unread page and "
                                  "preserved in its cursors."),
                Presence::Optional)
      .property("read_through_message_id",
                schema::described(schema::nullable(schema::int32()),
                                  "Confirmed cumulative Telegram read boundary for this page. "
                                  "Earlier incoming messages are also marked read, including "
                                  "those outside the selection. Omitted for an empty page."),
                Presence::Optional)
      .property("messages", schema::array_of(generator.reference<MessageRecord>()),
                Presence::Required)
      .property("next_cursor", schema::nullable(schema::string()), Presence::Optional)
      .property("complete", schema::boolean(), Presence::Required)
      .build();
}

}  // namespace models
