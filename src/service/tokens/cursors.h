#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/chat_records.h"
#include "models/message_records.h"
#include "models/requests.h"
#include "models/strict_json_reader.h"

// The payloads of continuation tokens: kind `chats` carries a ChatCursor, kind `messages` a
// MessageCursor. Their meaning for paging belongs to the listing and the read; here they are
// written and read back field by field, keys in declaration order.
namespace service {

inline constexpr std::string_view kChatsTokenKind = "chats";
inline constexpr std::string_view kMessagesTokenKind = "messages";

// Where the next page of Telegram dialogs begins.
struct DialogOffset {
  bool pinned_loaded = false;
  std::vector<std::string> pinned_ids{};  // typed chat IDs of the pinned dialogs
  std::int32_t date = 0;                  // Unix seconds
  std::int32_t message = 0;
  std::optional<std::string> chat{};  // typed chat ID of the offset peer
  std::int64_t access_hash = 0;

  nlohmann::ordered_json to_payload() const;
  static DialogOffset from_payload(models::StrictJsonReader& reader);

  bool operator==(const DialogOffset&) const = default;
};

// The state of a chat listing between pages.
struct ChatCursor {
  std::uint8_t v = 1;
  std::string query{};  // normalized; empty without a query
  DialogOffset offset{};
  std::vector<models::ChatSummary> pending{};  // fetched, not yet inspected; front first
  bool exhausted = false;

  nlohmann::ordered_json to_payload() const;
  static ChatCursor from_payload(models::StrictJsonReader& reader);

  bool operator==(const ChatCursor&) const = default;
};

// The state of a chat read between pages: the first call's arguments, its resolved chat, its
// frozen window and the unread snapshot of an unread read.
struct MessageCursor {
  std::uint8_t v = 1;
  std::string chat_input{};
  models::ChatSummary chat{};
  std::optional<std::uint32_t> days_arg{};
  std::optional<std::string> since_arg{};
  std::optional<std::string> until_arg{};
  std::int64_t since = 0;  // Unix seconds, inclusive
  std::int64_t until = 0;  // Unix seconds, exclusive
  std::int32_t offset_id = 0;
  std::optional<std::uint64_t> count_arg{};
  std::optional<std::uint64_t> remaining_count{};
  std::optional<models::UnreadSnapshot> unread{};

  nlohmann::ordered_json to_payload() const;
  static MessageCursor from_payload(models::StrictJsonReader& reader);

  // Whether this cursor may continue `request`, whose chat text after trimming is `chat`: the
  // same arguments, a sound window, count and read state, and a typed chat ID. It belongs to
  // the read and is defined with it (service/reading). Throws mtproto::Error.
  void validate(const models::ReadChatRequest& request, std::string_view chat) const;

  bool operator==(const MessageCursor&) const = default;
};

}  // namespace service
