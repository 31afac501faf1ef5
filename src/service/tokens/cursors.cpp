#include "service/tokens/cursors.h"

#include <array>
#include <nlohmann/json.hpp>

#include "mtproto/utf8.h"

namespace service {
namespace {

using Field = models::StrictJsonReader::Field;
using UnknownKeys = models::StrictJsonReader::UnknownKeys;

template <class Value>
nlohmann::ordered_json optional_value(const std::optional<Value>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json optional_text(const std::optional<std::string>& value) {
  return value ? nlohmann::ordered_json(mtproto::utf8::repair(*value))
               : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json DialogOffset::to_payload() const {
  nlohmann::ordered_json ids = nlohmann::ordered_json::array();
  for (const auto& id : pinned_ids) ids.push_back(mtproto::utf8::repair(id));
  return {
      {"pinned_loaded", pinned_loaded},
      {"pinned_ids", std::move(ids)},
      {"date", date},
      {"message", message},
      {"chat", optional_text(chat)},
      {"access_hash", access_hash},
  };
}

DialogOffset DialogOffset::from_payload(models::StrictJsonReader& reader) {
  static constexpr std::array<Field, 6> fields = {
      {{"pinned_loaded"}, {"pinned_ids"}, {"date"}, {"message"}, {"chat", true}, {"access_hash"}}};
  DialogOffset offset;
  reader.read_struct("DialogOffset", fields, UnknownKeys::Refuse, [&](std::size_t index) {
    switch (index) {
      case 0:
        offset.pinned_loaded = reader.read_bool();
        break;
      case 1:
        reader.read_array([&] { offset.pinned_ids.push_back(reader.read_string()); });
        break;
      case 2:
        offset.date = reader.read_integer<std::int32_t>();
        break;
      case 3:
        offset.message = reader.read_integer<std::int32_t>();
        break;
      case 4:
        offset.chat = reader.read_optional_string();
        break;
      case 5:
        offset.access_hash = reader.read_integer<std::int64_t>();
        break;
    }
  });
  return offset;
}

nlohmann::ordered_json ChatCursor::to_payload() const {
  nlohmann::ordered_json queue = nlohmann::ordered_json::array();
  for (const auto& summary : pending) queue.push_back(summary.to_payload());
  return {
      {"v", v},
      {"query", mtproto::utf8::repair(query)},
      {"offset", offset.to_payload()},
      {"pending", std::move(queue)},
      {"exhausted", exhausted},
  };
}

ChatCursor ChatCursor::from_payload(models::StrictJsonReader& reader) {
  static constexpr std::array<Field, 5> fields = {
      {{"v"}, {"query"}, {"offset"}, {"pending"}, {"exhausted"}}};
  ChatCursor cursor;
  reader.read_struct("ChatCursor", fields, UnknownKeys::Refuse, [&](std::size_t index) {
    switch (index) {
      case 0:
        cursor.v = reader.read_integer<std::uint8_t>();
        break;
      case 1:
        cursor.query = reader.read_string();
        break;
      case 2:
        cursor.offset = DialogOffset::from_payload(reader);
        break;
      case 3:
        reader.read_array(
            [&] { cursor.pending.push_back(models::ChatSummary::from_payload(reader)); });
        break;
      case 4:
        cursor.exhausted = reader.read_bool();
        break;
    }
  });
  return cursor;
}

nlohmann::ordered_json MessageCursor::to_payload() const {
  return {
      {"v", v},
      {"chat_input", mtproto::utf8::repair(chat_input)},
      {"chat", chat.to_payload()},
      {"days_arg", optional_value(days_arg)},
      {"since_arg", optional_text(since_arg)},
      {"until_arg", optional_text(until_arg)},
      {"since", since},
      {"until", until},
      {"offset_id", offset_id},
      {"count_arg", optional_value(count_arg)},
      {"remaining_count", optional_value(remaining_count)},
      {"unread", unread ? unread->to_payload() : nlohmann::ordered_json(nullptr)},
  };
}

MessageCursor MessageCursor::from_payload(models::StrictJsonReader& reader) {
  static constexpr std::array<Field, 12> fields = {{{"v"},
                                                    {"chat_input"},
                                                    {"chat"},
                                                    {"days_arg", true},
                                                    {"since_arg", true},
                                                    {"until_arg", true},
                                                    {"since"},
                                                    {"until"},
                                                    {"offset_id"},
                                                    {"count_arg", true},
                                                    {"remaining_count", true},
                                                    {"unread", true}}};
  MessageCursor cursor;
  reader.read_struct("MessageCursor", fields, UnknownKeys::Refuse, [&](std::size_t index) {
    switch (index) {
      case 0:
        cursor.v = reader.read_integer<std::uint8_t>();
        break;
      case 1:
        cursor.chat_input = reader.read_string();
        break;
      case 2:
        cursor.chat = models::ChatSummary::from_payload(reader);
        break;
      case 3:
        cursor.days_arg = reader.read_optional_integer<std::uint32_t>();
        break;
      case 4:
        cursor.since_arg = reader.read_optional_string();
        break;
      case 5:
        cursor.until_arg = reader.read_optional_string();
        break;
      case 6:
        cursor.since = reader.read_integer<std::int64_t>();
        break;
      case 7:
        cursor.until = reader.read_integer<std::int64_t>();
        break;
      case 8:
        cursor.offset_id = reader.read_integer<std::int32_t>();
        break;
      case 9:
        cursor.count_arg = reader.read_optional_integer<std::uint64_t>();
        break;
      case 10:
        cursor.remaining_count = reader.read_optional_integer<std::uint64_t>();
        break;
      case 11:
        if (!reader.take_null()) cursor.unread = models::UnreadSnapshot::from_payload(reader);
        break;
    }
  });
  return cursor;
}

}  // namespace service
