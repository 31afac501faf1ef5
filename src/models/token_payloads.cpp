// The declaration-order JSON of the records that travel inside continuation tokens.

#include <array>
#include <nlohmann/json.hpp>

#include "models/chat_records.h"
#include "models/message_records.h"
#include "models/strict_json_reader.h"
#include "mtproto/utf8.h"

namespace models {
namespace {

using Field = StrictJsonReader::Field;
using UnknownKeys = StrictJsonReader::UnknownKeys;

nlohmann::ordered_json optional_text(const std::optional<std::string>& value) {
  return value ? nlohmann::ordered_json(mtproto::utf8::repair(*value))
               : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json ChatSummary::to_payload() const {
  return {
      {"id", mtproto::utf8::repair(id)},
      {"name", mtproto::utf8::repair(name)},
      {"username", optional_text(username)},
      {"kind", mtproto::utf8::repair(kind)},
      {"unread_count",
       unread_count ? nlohmann::ordered_json(*unread_count) : nlohmann::ordered_json(nullptr)},
  };
}

ChatSummary ChatSummary::from_payload(StrictJsonReader& reader) {
  static constexpr std::array<Field, 5> fields = {
      {{"id"}, {"name"}, {"username", true}, {"kind"}, {"unread_count", true}}};
  ChatSummary summary;
  reader.read_struct("ChatSummary", fields, UnknownKeys::Skip, [&](std::size_t index) {
    switch (index) {
      case 0:
        summary.id = reader.read_string();
        break;
      case 1:
        summary.name = reader.read_string();
        break;
      case 2:
        summary.username = reader.read_optional_string();
        break;
      case 3:
        summary.kind = reader.read_string();
        break;
      case 4:
        summary.unread_count = reader.read_optional_integer<std::int32_t>();
        break;
    }
  });
  return summary;
}

nlohmann::ordered_json UnreadSnapshot::to_payload() const {
  return {
      {"read_inbox_max_id", read_inbox_max_id},
      {"top_message_id", top_message_id},
      {"unread_count", unread_count},
      {"unread_mark", unread_mark},
  };
}

UnreadSnapshot UnreadSnapshot::from_payload(StrictJsonReader& reader) {
  static constexpr std::array<Field, 4> fields = {
      {{"read_inbox_max_id"}, {"top_message_id"}, {"unread_count"}, {"unread_mark"}}};
  UnreadSnapshot snapshot;
  reader.read_struct("UnreadSnapshot", fields, UnknownKeys::Refuse, [&](std::size_t index) {
    switch (index) {
      case 0:
        snapshot.read_inbox_max_id = reader.read_integer<std::int32_t>();
        break;
      case 1:
        snapshot.top_message_id = reader.read_integer<std::int32_t>();
        break;
      case 2:
        snapshot.unread_count = reader.read_integer<std::int32_t>();
        break;
      case 3:
        snapshot.unread_mark = reader.read_bool();
        break;
    }
  });
  return snapshot;
}

}  // namespace models
