#include "tui/view/view.h"

#include <algorithm>
#include <string>

#include "tui/text/text.h"

namespace tui::view {
namespace {

using app::App;
using app::Screen;

void put_line(canvas::Buffer& frame, std::uint16_t y, std::string_view text) {
  frame.put_str(0, y, text::sanitize(text, true), frame.width(), canvas::Style{});
}

std::string title(const App& app) {
  switch (app.screen.kind) {
    case Screen::Kind::Loading:
      return "Loading";
    case Screen::Kind::NotSignedIn:
      return "NotSignedIn";
    case Screen::Kind::Error:
      return "Error: " + app.screen.error;
    case Screen::Kind::Ready:
      break;
  }
  std::string line = "Ready";
  if (app.focus == app::Focus::Search || !app.search.empty()) line += "  /" + app.search;
  return line;
}

void draw_chats(App& app, canvas::Buffer& frame, canvas::Rect body) {
  app::ChatList& list = app.list;
  list.visible_rows = body.height;
  app.list_rect = body;
  const std::size_t first =
      list.selected >= body.height ? list.selected - body.height + 1 : std::size_t{0};
  for (std::uint16_t line = 0; line < body.height && first + line < list.chats.size(); ++line) {
    const std::size_t row = first + line;
    const models::ChatSummary& chat = list.chats[row].summary;
    std::string text = (row == list.selected ? "> " : "  ") + chat.name;
    if (chat.unread_count.value_or(0) > 0) text += " (" + std::to_string(*chat.unread_count) + ")";
    const auto y = static_cast<std::uint16_t>(body.y + line);
    put_line(frame, y, text);
    app.row_hits.push_back(app::RowHit{canvas::Rect{body.x, y, body.width, 1}, row});
  }
}

void draw_messages(App& app, app::ChatView& view, canvas::Buffer& frame, canvas::Rect body,
                   anim::Instant now) {
  app.pane_rect = body;
  view.page_lines = body.height;
  const std::size_t count = view.messages.size();
  view.max_scroll = static_cast<float>(count > body.height ? count - body.height : 0);
  const auto skipped =
      static_cast<std::size_t>(std::clamp(view.scroll.value(now), 0.0F, view.max_scroll));
  const std::size_t end = count - std::min(skipped, count);
  const std::size_t begin = end > body.height ? end - body.height : 0;
  if (begin == 0) view.wants_older = true;
  auto y = static_cast<std::uint16_t>(body.y + body.height - (end - begin));
  for (std::size_t i = begin; i < end; ++i, ++y) {
    const models::MessageRecord& message = view.messages[i];
    std::string sender = message.outgoing ? "me" : "";
    if (!message.outgoing && message.sender)
      sender = message.sender->name.value_or(message.sender->id);
    put_line(frame, y, sender + ": " + message.text);
  }
}

}  // namespace

void draw(App& app, canvas::Buffer& frame, anim::Instant now) {
  app.row_hits.clear();
  app.list_rect = app.search_rect = app.pane_rect = canvas::Rect{};
  app.jump_hit.reset();
  app.back_hit.reset();
  if (frame.height() == 0) return;
  put_line(frame, 0, title(app));
  if (!app.toasts.empty()) {
    put_line(frame, static_cast<std::uint16_t>(frame.height() - 1), app.toasts.back().text);
  }
  if (app.screen.kind != Screen::Kind::Ready || frame.height() < 3) return;
  app.search_rect = canvas::Rect{0, 0, frame.width(), 1};
  const canvas::Rect body{0, 1, frame.width(), static_cast<std::uint16_t>(frame.height() - 2)};
  app::ChatView* view = app.open_view();
  if (app.focus == app::Focus::Pane && view) {
    draw_messages(app, *view, frame, body, now);
  } else {
    draw_chats(app, frame, body);
  }
}

}  // namespace tui::view
