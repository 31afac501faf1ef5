#pragma once

// Short constructors for the App tests: every instant is made from a fixed
// start, never read from the clock.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tui/app/app.h"

namespace tui::app::testing {

using namespace std::chrono_literals;

// An arbitrary start, far from the clock's epoch.
inline const Instant kT0 = Instant{} + 100h;

inline models::ChatSummary chat(std::string id, std::string name,
                                std::optional<std::int32_t> unread = std::nullopt) {
  models::ChatSummary summary;
  summary.id = std::move(id);
  summary.name = std::move(name);
  summary.kind = "user";
  summary.unread_count = unread;
  return summary;
}

// Chats user:1 to user:n named "Chat 1" to "Chat n".
inline std::vector<models::ChatSummary> numbered_chats(int first, int last) {
  std::vector<models::ChatSummary> chats;
  for (int i = first; i <= last; ++i) {
    chats.push_back(chat("user:" + std::to_string(i), "Chat " + std::to_string(i)));
  }
  return chats;
}

inline models::ChatPage chat_page(std::vector<models::ChatSummary> chats,
                                  std::optional<std::string> cursor = std::nullopt) {
  models::ChatPage page;
  page.chats = std::move(chats);
  page.scanned = page.chats.size();
  page.complete = !cursor;
  page.next_cursor = std::move(cursor);
  return page;
}

inline models::MessageRecord message(std::int32_t id, bool outgoing = false) {
  models::MessageRecord record;
  record.id = id;
  record.date = "2024-05-01T12:00:00Z";
  record.outgoing = outgoing;
  record.text = "message " + std::to_string(id);
  return record;
}

// A page as the service sends it: newest first.
inline models::MessagePage message_page(const std::string& chat_key, std::vector<std::int32_t> ids,
                                        std::optional<std::string> cursor = std::nullopt) {
  models::MessagePage page;
  page.chat.id = chat_key;
  page.chat.name = chat_key;
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) page.messages.push_back(message(*it));
  page.complete = !cursor;
  page.next_cursor = std::move(cursor);
  return page;
}

inline auth::LoginStatus signed_in() {
  auth::LoginStatus status;
  status.authorized = true;
  status.user_id = "7";
  status.name = "Ada";
  return status;
}

inline input::Event key(input::KeyCode code) { return input::Key{code}; }
inline input::Event ch(char32_t c) { return key(input::KeyCode::character(c)); }
inline input::Event ctrl(char32_t c) { return key(input::KeyCode::ctrl(c)); }
inline input::Event plain(input::KeyCode::Kind kind) { return key(input::KeyCode::plain(kind)); }

inline void type(App& app, std::string_view text, Instant now) {
  for (const char c : text) app.handle_event(ch(static_cast<unsigned char>(c)), now);
}

template <typename T>
std::vector<T> effects_of(App& app) {
  std::vector<T> found;
  for (Effect& effect : app.take_effects()) {
    if (auto* wanted = std::get_if<T>(&effect)) found.push_back(std::move(*wanted));
  }
  return found;
}

// The only LoadChats among the queued effects (taking all of them).
inline effect::LoadChats only_load_chats(App& app) {
  auto loads = effects_of<effect::LoadChats>(app);
  if (loads.size() != 1) throw std::runtime_error("expected one LoadChats");
  return loads.front();
}

inline std::vector<std::string> row_ids(const ChatList& list) {
  std::vector<std::string> ids;
  for (const ChatEntry& row : list.chats) ids.push_back(row.summary.id);
  return ids;
}

inline std::vector<std::int32_t> message_ids(const ChatView& view) {
  std::vector<std::int32_t> ids;
  for (const auto& record : view.messages) ids.push_back(record.id);
  return ids;
}

// An App on the Ready screen at kT0 + 2 s holding `chats` (one complete page),
// with no effect queued and nothing in flight.
inline App ready_app(std::vector<models::ChatSummary> chats,
                     std::optional<std::string> cursor = std::nullopt) {
  App app(kT0, true);
  const auto status_id = std::get<effect::Status>(app.take_effects().at(0)).id;
  const Instant later = kT0 + 2s;
  app.handle_response(response::Status{status_id, signed_in()}, later);
  const effect::LoadChats load = only_load_chats(app);
  app.handle_response(
      response::Chats{load.id, load.generation, chat_page(std::move(chats), std::move(cursor))},
      later);
  app.take_effects();
  return app;
}

// Opens the chat on row `row` at `now` and answers its first page with `ids`.
inline ChatView& open_with(App& app, std::size_t row, std::vector<std::int32_t> ids, Instant now,
                           std::optional<std::string> cursor = std::nullopt) {
  select_row(app.list, row, now);
  app.open_chat(now);
  const auto loads = effects_of<effect::LoadMessages>(app);
  const effect::LoadMessages& load = loads.at(0);
  app.handle_response(
      response::Messages{load.chat_key, load.id, false,
                         message_page(load.chat_key, std::move(ids), std::move(cursor))},
      now);
  return app.views.at(load.chat_key);
}

}  // namespace tui::app::testing
