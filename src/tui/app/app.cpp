#include "tui/app/app.h"

#include <algorithm>

#include "tui/app/durations.h"
#include "tui/text/text.h"

namespace tui::app {

ChatList::ChatList(Instant now)
    : scroll(kScrollEasing, now, 0.0F), highlight(kHighlightEasing, now, 0.0F) {}

ChatView::ChatView(models::ChatSummary summary, Instant now)
    : chat(std::move(summary)), opened_at(now), scroll(kScrollEasing, now, 0.0F) {}

void ChatView::highlight_newest(Instant now) {
  highlights.clear();
  int step = 0;
  for (auto it = messages.rbegin(); it != messages.rend() && step < kFreshHighlights;
       ++it, ++step) {
    highlights[it->id] = now + step * kMessageStagger;
  }
}

App::App(Instant now, bool color)
    : list(now), started_at(now), loading_since(now), true_color(color) {
  effects.emplace_back(effect::Status{next_request_id()});
}

std::uint64_t App::next_request_id() {
  ++last_request_id;
  pending.insert(last_request_id);
  return last_request_id;
}

void App::push_toast(std::string_view text, Instant now) {
  std::string line = text::sanitize(text, true);
  if (!toasts.empty() && toasts.back().text == line) {
    toasts.back().created = now;
    return;
  }
  toasts.push_back(Toast{std::move(line), now, true});
  if (toasts.size() > kMaxToasts) toasts.erase(toasts.begin());
}

void App::load_chats() {
  if (list.loading) return;
  const std::uint64_t id = next_request_id();
  list.loading = true;
  list.error.reset();
  std::optional<std::string> query;
  if (!list.query.empty()) query = list.query;
  const bool is_search = query.has_value();
  effects.emplace_back(effect::LoadChats{std::move(query), kPageLimit, list.next_cursor, id,
                                         list.generation, is_search});
}

void App::apply_pending_screen(Instant now) {
  if (now < loading_since + kMinLoading) return;
  if (!pending_screen) return;
  Screen next = std::move(*pending_screen);
  pending_screen.reset();
  if (next.kind == Screen::Kind::Ready && screen.kind != Screen::Kind::Ready) {
    ready_at = now;
    for (std::size_t i = 0; i < list.chats.size(); ++i) {
      const auto step = static_cast<int>(std::min<std::size_t>(i, kRowStaggerSteps));
      list.chats[i].appear_at = now + kReadyRowsDelay + step * kRowStagger;
    }
  }
  screen = std::move(next);
}

ChatView* App::open_view() {
  if (!open_key) return nullptr;
  const auto found = views.find(*open_key);
  return found == views.end() ? nullptr : &found->second;
}

const ChatView* App::open_view() const { return const_cast<App*>(this)->open_view(); }

void select_row(ChatList& list, std::size_t index, Instant now) {
  if (index != list.selected) {
    list.prev_selected = list.selected;
    list.selected = index;
    list.selected_at = now;
  }
  list.highlight.retarget(static_cast<float>(index) * 4.0F, now);
}

std::optional<std::size_t> find_row(const ChatList& list, std::string_view chat_key) {
  const auto found = std::find_if(list.chats.begin(), list.chats.end(),
                                  [&](const ChatEntry& row) { return row.summary.id == chat_key; });
  if (found == list.chats.end()) return std::nullopt;
  return static_cast<std::size_t>(found - list.chats.begin());
}

}  // namespace tui::app
