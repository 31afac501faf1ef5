// Opening, reloading and scrolling chats, and refreshing the list.

#include <algorithm>

#include "tui/app/app.h"
#include "tui/app/durations.h"

namespace tui::app {

void App::open_chat(Instant now) {
  const ChatEntry* entry = list.selected_entry();
  if (!entry) return;
  const models::ChatSummary summary = entry->summary;
  const std::string key = summary.id;

  auto [found, created] = views.try_emplace(key, summary, now);
  ChatView& view = found->second;
  view.opened_at = now;
  view.unread = static_cast<std::uint32_t>(std::max(summary.unread_count.value_or(0), 0));
  view.unread_marker.reset();
  view.jump_to_unread = view.unread > 0;
  view.scroll = Anim(kScrollEasing, now, 0.0F);
  view.error.reset();
  view.highlight_newest(now);
  const bool was_loading = view.loading;
  view.loading = true;

  if (!open_key || *open_key != key || !wide) pane_switched_at = now;
  open_key = key;
  focus = Focus::Pane;

  std::erase(recent, key);
  recent.push_back(key);
  while (recent.size() > kMaxViews) {
    views.erase(recent.front());
    recent.erase(recent.begin());
  }
  if (!was_loading) queue_newest_page(key);
}

void App::queue_newest_page(const std::string& chat_key) {
  models::ReadChatRequest request;
  request.chat = chat_key;
  request.count = kReadCount;
  request.limit = kPageLimit;
  effects.emplace_back(
      effect::LoadMessages{std::move(request), chat_key, next_request_id(), false});
}

void App::refresh_list() {
  if (list.loading || list.search_pending) return;
  ++generations;
  list.generation = generations;
  list.next_cursor.reset();
  list.complete = false;
  list.error.reset();
  list.replace_next = true;
  list.scanned = 0;
  load_chats();
}

void App::reload_chat(Instant) {
  ChatView* view = open_view();
  if (!view || view->loading) return;
  view->loading = true;
  view->error.reset();
  queue_newest_page(*open_key);
}

void App::retry_status() { effects.emplace_back(effect::Status{next_request_id()}); }

void App::scroll_by(float delta, Instant now) {
  ChatView* view = open_view();
  if (!view) return;
  const float target = std::clamp(view->scroll.to() + delta, 0.0F, view->max_scroll);
  view->scroll.retarget(target, now);
  view->scrolled_at = now;
}

}  // namespace tui::app
