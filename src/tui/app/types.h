#pragma once

// The pieces of the terminal UI's state: screens, focus, chat rows and lists,
// chat views, toasts, and the effects and responses that connect the App with
// the background work of the run loop.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "auth/login_status.h"
#include "models/chat_records.h"
#include "models/message_records.h"
#include "models/requests.h"
#include "tui/anim/anim.h"
#include "tui/layout/layout.h"

namespace tui::app {

using anim::Anim;
using anim::Instant;

struct Screen {
  enum class Kind : std::uint8_t { Loading, NotSignedIn, Error, Ready };

  Kind kind = Kind::Loading;
  // The error text of the Error screen; empty otherwise.
  std::string error;

  static Screen loading() { return {Kind::Loading, {}}; }
  static Screen not_signed_in() { return {Kind::NotSignedIn, {}}; }
  static Screen failed(std::string text) { return {Kind::Error, std::move(text)}; }
  static Screen ready() { return {Kind::Ready, {}}; }

  friend bool operator==(const Screen&, const Screen&) = default;
};

enum class Focus : std::uint8_t { List, Search, Pane };

struct ChatEntry {
  models::ChatSummary summary;
  // When the row starts to fade in.
  Instant appear_at;
  // The unread count that a read receipt cleared, for the badge's exit.
  std::uint32_t badge_from = 0;
  std::optional<Instant> badge_cleared_at;
};

// A list of chat rows: the full list, or the results of one search.
struct ChatList {
  explicit ChatList(Instant now);

  std::optional<std::size_t> prev_selected;
  std::vector<ChatEntry> chats;
  // The search these rows answer; empty for the full list.
  std::string query;
  std::optional<std::string> next_cursor;
  // The text of the last failed page request.
  std::optional<std::string> error;
  // Scroll position in lines; the drawing moves its target.
  Anim scroll;
  // Position of the selection highlight, four units per row.
  Anim highlight;
  std::optional<Instant> selected_at;
  std::size_t selected = 0;
  // Which page requests may still fill this list.
  std::uint64_t generation = 0;
  std::uint64_t scanned = 0;
  // Rows per page; set by drawing.
  std::size_t visible_rows = 10;
  bool complete = false;
  bool loading = false;
  // A debounced search has not been sent or has not answered yet.
  bool search_pending = false;
  // The next page replaces the rows instead of extending them.
  bool replace_next = false;

  // The row under the selection, when the selection points at a row.
  const ChatEntry* selected_entry() const {
    return selected < chats.size() ? &chats[selected] : nullptr;
  }
};

struct Toast {
  std::string text;
  // Creation, or the last time the same text came again.
  Instant created;
  bool error = true;
};

// What is kept of one opened chat.
struct ChatView {
  ChatView(models::ChatSummary summary, Instant now);

  // Lights up the newest messages one after the other, from `now` on, in
  // place of every earlier highlight.
  void highlight_newest(Instant now);

  // The chat laid out for the pane, with what it was made for; owned by the
  // chat pane's drawing.
  std::optional<layout::ChatLayout> layout_cache;
  models::ChatSummary chat;
  // Oldest first, ascending by id, without duplicates.
  std::vector<models::MessageRecord> messages;
  std::optional<std::string> next_cursor;
  // Why opening failed; only while no message is loaded.
  std::optional<std::string> error;
  // The message the "Unread messages" separator goes above.
  std::optional<std::int32_t> unread_marker;
  Instant opened_at;
  // Lines above the newest line; 0 shows the newest messages.
  Anim scroll;
  std::optional<Instant> older_failed_at;
  std::optional<Instant> scrolled_at;
  // The start of each message's highlight.
  std::map<std::int32_t, Instant> highlights;
  // Counts the pages applied; the drawing's layout cache follows it.
  std::uint64_t version = 0;
  // The unread count when the chat was opened.
  std::uint32_t unread = 0;
  // Set by drawing.
  float max_scroll = 0.0F;
  // Message lines visible; set by drawing.
  std::uint16_t page_lines = 10;
  // The oldest message of the chat is loaded.
  bool complete = false;
  bool loading = false;
  bool loading_older = false;
  bool loaded = false;
  // Scroll to the unread separator once loaded.
  bool jump_to_unread = false;
  // A merge appended messages after the newest one.
  bool grew_at_bottom = false;
  // Set by drawing when the oldest loaded line shows; taken by after_draw.
  bool wants_older = false;
};

namespace effect {

struct Status {
  std::uint64_t id = 0;
  friend bool operator==(const Status&, const Status&) = default;
};

struct LoadChats {
  std::optional<std::string> query;
  std::optional<std::uint32_t> limit;
  std::optional<std::string> cursor;
  std::uint64_t id = 0;
  std::uint64_t generation = 0;
  // A search: the run loop tracks its task and cancels it for a newer one.
  bool search = false;
  friend bool operator==(const LoadChats&, const LoadChats&) = default;
};

struct LoadMessages {
  models::ReadChatRequest request;
  std::string chat_key;
  std::uint64_t id = 0;
  bool older = false;
  friend bool operator==(const LoadMessages&, const LoadMessages&) = default;
};

struct CancelChats {
  friend bool operator==(const CancelChats&, const CancelChats&) = default;
};

}  // namespace effect

// Work the App asks of the run loop.
using Effect =
    std::variant<effect::Status, effect::LoadChats, effect::LoadMessages, effect::CancelChats>;

// A failed operation: the error followed by its causes, joined by ": ".
struct Failure {
  std::string text;
  friend bool operator==(const Failure&, const Failure&) = default;
};

template <typename T>
using Result = std::variant<T, Failure>;

namespace response {

struct Status {
  std::uint64_t id = 0;
  Result<auth::LoginStatus> result;
};

struct Chats {
  std::uint64_t id = 0;
  std::uint64_t generation = 0;
  Result<models::ChatPage> result;
};

struct Messages {
  std::string chat_key;
  std::uint64_t id = 0;
  bool older = false;
  Result<models::MessagePage> result;
};

struct Cancelled {
  std::uint64_t id = 0;
};

}  // namespace response

// What comes back from the background work.
using Response =
    std::variant<response::Status, response::Chats, response::Messages, response::Cancelled>;

}  // namespace tui::app
