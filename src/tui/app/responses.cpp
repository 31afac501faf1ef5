// Applying the answers of the background work: the status check and the pages
// of the chat list. Chat lists are protected by their generation, so pages of
// an abandoned search are dropped.

#include <algorithm>
#include <map>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "tui/app/app.h"
#include "tui/app/durations.h"

namespace tui::app {

void App::handle_response(Response response, Instant now) {
  std::visit(
      [&](auto&& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, response::Status>) {
          apply_status(std::forward<decltype(value)>(value), now);
        } else if constexpr (std::is_same_v<T, response::Chats>) {
          apply_chats(std::forward<decltype(value)>(value), now);
        } else if constexpr (std::is_same_v<T, response::Messages>) {
          apply_messages(std::forward<decltype(value)>(value), now);
        } else {
          pending.erase(value.id);
        }
      },
      std::move(response));
}

void App::apply_status(response::Status status, Instant now) {
  pending.erase(status.id);
  if (auto* failure = std::get_if<Failure>(&status.result)) {
    pending_screen = Screen::failed(std::move(failure->text));
  } else {
    auto& login = std::get<auth::LoginStatus>(status.result);
    if (login.authorized) {
      profile = std::move(login);
      if (list.chats.empty()) load_chats();
      pending_screen = Screen::ready();
    } else {
      pending_screen = Screen::not_signed_in();
    }
  }
  apply_pending_screen(now);
}

namespace {

void apply_chat_page(ChatList& target, models::ChatPage page, Instant now) {
  std::optional<std::string> selected_key;
  if (const ChatEntry* entry = target.selected_entry()) selected_key = entry->summary.id;

  const bool replacing = target.replace_next;
  std::map<std::string, Instant, std::less<>> shown_since;
  if (replacing) {
    for (ChatEntry& row : target.chats)
      shown_since.emplace(std::move(row.summary.id), row.appear_at);
    target.chats.clear();
  }
  target.search_pending = false;
  target.replace_next = false;

  std::unordered_set<std::string> keys;
  for (const ChatEntry& row : target.chats) keys.insert(row.summary.id);
  int staggered = 0;
  for (models::ChatSummary& summary : page.chats) {
    if (!keys.insert(summary.id).second) continue;
    Instant appear_at;
    if (const auto shown = shown_since.find(summary.id); shown != shown_since.end()) {
      appear_at = shown->second;
    } else {
      appear_at = now + std::min(staggered, kRowStaggerSteps) * kRowStagger;
      ++staggered;
    }
    target.chats.push_back(ChatEntry{std::move(summary), appear_at, 0, std::nullopt});
  }

  target.next_cursor = std::move(page.next_cursor);
  target.complete = page.complete;
  target.scanned += page.scanned;
  target.error.reset();

  const std::size_t rows = target.chats.size();
  if (!replacing) {
    target.selected = rows == 0 ? 0 : std::min(target.selected, rows - 1);
  } else if (rows > 0) {
    std::size_t index = 0;
    if (selected_key) index = find_row(target, *selected_key).value_or(0);
    select_row(target, std::min(index, rows - 1), now);
  }
}

}  // namespace

void App::apply_chats(response::Chats chats, Instant now) {
  pending.erase(chats.id);
  ChatList* target = nullptr;
  if (list.generation == chats.generation) {
    target = &list;
  } else if (stash && stash->generation == chats.generation) {
    target = &*stash;
  } else {
    return;
  }
  target->loading = false;
  if (auto* failure = std::get_if<Failure>(&chats.result)) {
    target->error = failure->text;
    target->search_pending = false;
    push_toast(failure->text, now);
  } else {
    apply_chat_page(*target, std::get<models::ChatPage>(std::move(chats.result)), now);
  }

  // A search fills the list to kSearchFill rows by itself.
  if (!list.query.empty() && !list.loading && !list.search_pending && !list.error &&
      list.next_cursor && list.chats.size() < kSearchFill) {
    load_chats();
  }
}

void App::clear_badge(const std::string& chat_key, Instant now) {
  const auto clear = [&](ChatList& chats) {
    const auto index = find_row(chats, chat_key);
    if (!index) return;
    ChatEntry& row = chats.chats[*index];
    if (row.summary.unread_count && *row.summary.unread_count > 0) {
      row.badge_from = static_cast<std::uint32_t>(*row.summary.unread_count);
      row.badge_cleared_at = now;
    }
    row.summary.unread_count = 0;
  };
  clear(list);
  if (stash) clear(*stash);
}

}  // namespace tui::app
