// Applying pages of messages to a chat view: older pages go in front, a
// newest page either replaces what is loaded (when it leaves a gap) or merges
// into it, noticing messages that were deleted in between.

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "tui/app/app.h"
#include "tui/app/durations.h"

namespace tui::app {
namespace {

using Messages = std::vector<models::MessageRecord>;

// The page's messages oldest first, one per ID.
Messages ascending(Messages messages) {
  std::stable_sort(messages.begin(), messages.end(),
                   [](const auto& a, const auto& b) { return a.id < b.id; });
  const auto last = std::unique(messages.begin(), messages.end(),
                                [](const auto& a, const auto& b) { return a.id == b.id; });
  messages.erase(last, messages.end());
  return messages;
}

// The separator goes above the `unread`-th incoming message, counted from the
// newest; it waits for a later page while fewer are loaded.
void place_unread_marker(ChatView& view) {
  if (view.unread == 0 || view.unread_marker) return;
  std::uint32_t seen = 0;
  for (auto it = view.messages.rbegin(); it != view.messages.rend(); ++it) {
    if (it->outgoing) continue;
    if (++seen == view.unread) {
      view.unread_marker = it->id;
      return;
    }
  }
}

void apply_older_page(ChatView& view, models::MessagePage page) {
  const std::int32_t oldest =
      view.messages.empty() ? std::numeric_limits<std::int32_t>::max() : view.messages.front().id;
  Messages older = ascending(std::move(page.messages));
  std::erase_if(older, [&](const auto& message) { return message.id >= oldest; });
  view.messages.insert(view.messages.begin(), std::make_move_iterator(older.begin()),
                       std::make_move_iterator(older.end()));
  view.next_cursor = std::move(page.next_cursor);
  view.complete = page.complete;
  view.older_failed_at.reset();
}

void merge_newest_page(ChatView& view, Messages page_messages,
                       std::optional<std::string>& next_cursor, bool complete, Instant now) {
  const std::int32_t page_oldest = page_messages.front().id;
  const std::int32_t loaded_oldest = view.messages.front().id;
  std::unordered_set<std::int32_t> in_page;
  for (const auto& message : page_messages) in_page.insert(message.id);
  // What the page's range no longer holds was deleted.
  std::erase_if(view.messages, [&](const auto& message) {
    return message.id >= page_oldest && !in_page.contains(message.id);
  });
  for (auto& message : page_messages) {
    const auto place = std::lower_bound(
        view.messages.begin(), view.messages.end(), message.id,
        [](const models::MessageRecord& loaded, std::int32_t id) { return loaded.id < id; });
    if (place != view.messages.end() && place->id == message.id) {
      *place = std::move(message);
      continue;
    }
    if (place == view.messages.end()) view.grew_at_bottom = true;
    view.highlights[message.id] = now;
    view.messages.insert(place, std::move(message));
  }
  if (page_oldest < loaded_oldest) {
    view.next_cursor = std::move(next_cursor);
    view.complete = complete;
  }
}

void apply_newest_page(ChatView& view, models::MessagePage page, Instant now) {
  Messages messages = ascending(std::move(page.messages));
  view.chat = std::move(page.chat);
  view.error.reset();
  const bool gap =
      messages.empty() || view.messages.empty() || view.messages.back().id < messages.front().id;
  if (gap) {
    view.messages = std::move(messages);
    view.next_cursor = std::move(page.next_cursor);
    view.complete = page.complete;
    view.scroll = Anim(kScrollEasing, now, 0.0F);
    view.highlight_newest(now);
  } else {
    merge_newest_page(view, std::move(messages), page.next_cursor, page.complete, now);
  }
  place_unread_marker(view);
  view.loaded = true;
  ++view.version;
}

}  // namespace

void App::apply_messages(response::Messages response, Instant now) {
  pending.erase(response.id);
  const auto found = views.find(response.chat_key);
  if (found == views.end()) return;
  ChatView& view = found->second;
  auto* failure = std::get_if<Failure>(&response.result);

  if (response.older) {
    view.loading_older = false;
    if (failure) {
      view.older_failed_at = now;
      push_toast(failure->text, now);
      return;
    }
    apply_older_page(view, std::get<models::MessagePage>(std::move(response.result)));
    place_unread_marker(view);
    ++view.version;
    return;
  }

  view.loading = false;
  if (failure) {
    if (view.messages.empty()) {
      view.error = std::move(failure->text);
    } else {
      push_toast(failure->text, now);
    }
    return;
  }
  auto page = std::get<models::MessagePage>(std::move(response.result));
  const bool receipt = page.read_through_message_id.has_value();
  apply_newest_page(view, std::move(page), now);
  if (receipt) clear_badge(response.chat_key, now);
}

}  // namespace tui::app
