// The chat search: every edit filters the loaded rows at once; the remote
// search follows after a pause in typing (see tick).

#include "service/chats/search_text.h"
#include "text/trim.h"
#include "tui/app/app.h"
#include "tui/app/search_edit.h"

namespace tui::app {

void App::type_into_search(std::string_view typed, Instant now) {
  std::string longer = append_within(search, typed, kMaxSearchChars);
  if (longer.size() != search.size()) set_search(std::move(longer), now);
}

void App::set_search(std::string text, Instant now) {
  search = std::move(text);
  filter_chats(now);
}

void App::filter_chats(Instant now) {
  const std::string query(::text::trim_unicode_whitespace(search));
  if (query.empty()) {
    search_edited_at.reset();
    if (!stash) return;
    std::optional<std::string> selected_key;
    if (const ChatEntry* entry = list.selected_entry()) selected_key = entry->summary.id;
    list = std::move(*stash);
    stash.reset();
    if (selected_key && !list.chats.empty()) {
      const std::size_t index = find_row(list, *selected_key).value_or(0);
      select_row(list, std::min(index, list.chats.size() - 1), now);
    }
    effects.emplace_back(effect::CancelChats{});
    return;
  }

  const std::string needle = service::normalize(query);
  if (!stash) stash = std::exchange(list, ChatList(now));
  std::optional<std::string> selected_key;
  if (const ChatEntry* entry = list.selected_entry()) selected_key = entry->summary.id;

  std::vector<ChatEntry> rows;
  for (const ChatEntry& row : stash->chats) {
    if (!service::chat_matches(row.summary, needle)) continue;
    rows.push_back(ChatEntry{row.summary, std::min(now, row.appear_at), 0, std::nullopt});
  }
  ++generations;
  list.chats = std::move(rows);
  list.generation = generations;
  list.query = query;
  list.replace_next = true;
  list.search_pending = true;
  list.loading = false;
  list.complete = false;
  list.next_cursor.reset();
  list.error.reset();
  list.scanned = 0;
  if (!list.chats.empty()) {
    std::size_t index = 0;
    if (selected_key) index = find_row(list, *selected_key).value_or(0);
    select_row(list, std::min(index, list.chats.size() - 1), now);
  }
  search_edited_at = now;
}

}  // namespace tui::app
