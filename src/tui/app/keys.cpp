// Keys: what each key does on each screen and, on the Ready screen, for each
// focus. Keys not listed do nothing, Alt keys included.

#include <algorithm>
#include <limits>

#include "mtproto/utf8.h"
#include "tui/app/app.h"
#include "tui/app/search_edit.h"
#include "tui/text/text.h"

namespace tui::app {
namespace {

using input::KeyCode;
using Kind = KeyCode::Kind;

bool is_char(KeyCode key, char32_t c) { return key == KeyCode::character(c); }
bool is_ctrl(KeyCode key, char32_t c) { return key == KeyCode::ctrl(c); }
bool is_quit(KeyCode key) { return key.kind == Kind::Esc || is_char(key, 'q'); }

enum class Move : std::uint8_t { Next, Previous, First, Last, PageDown, PageUp };

std::optional<Move> list_move(KeyCode key) {
  if (is_char(key, 'j') || key.kind == Kind::Down) return Move::Next;
  if (is_char(key, 'k') || key.kind == Kind::Up) return Move::Previous;
  if (is_char(key, 'g') || key.kind == Kind::Home) return Move::First;
  if (is_char(key, 'G') || key.kind == Kind::End) return Move::Last;
  if (is_ctrl(key, 'd') || is_ctrl(key, 'f') || key.kind == Kind::PageDown) return Move::PageDown;
  if (is_ctrl(key, 'u') || is_ctrl(key, 'b') || key.kind == Kind::PageUp) return Move::PageUp;
  return std::nullopt;
}

std::optional<Move> search_move(KeyCode key) {
  switch (key.kind) {
    case Kind::Down:
      return Move::Next;
    case Kind::Up:
      return Move::Previous;
    case Kind::PageDown:
      return Move::PageDown;
    case Kind::PageUp:
      return Move::PageUp;
    default:
      return std::nullopt;
  }
}

void move_selection(ChatList& list, Move move, Instant now) {
  const std::size_t rows = list.chats.size();
  if (rows == 0) return;
  const std::size_t page = std::max<std::size_t>(list.visible_rows, 1);
  const std::size_t at = list.selected;
  std::size_t target = at;
  switch (move) {
    case Move::Next:
      target = std::min(at + 1, rows - 1);
      break;
    case Move::Previous:
      target = at == 0 ? 0 : at - 1;
      break;
    case Move::First:
      target = 0;
      break;
    case Move::Last:
      target = rows - 1;
      break;
    case Move::PageDown:
      target = std::min(at + page, rows - 1);
      break;
    case Move::PageUp:
      target = at > page ? at - page : 0;
      break;
  }
  select_row(list, target, now);
}

bool is_tab(KeyCode key) { return key.kind == Kind::Tab || key.kind == Kind::BackTab; }

}  // namespace

void App::handle_event(const input::Event& event, Instant now) {
  const auto* key = std::get_if<input::Key>(&event);
  const auto* mouse = std::get_if<input::Mouse>(&event);
  if (key && is_ctrl(key->code, 'c')) {
    quit = true;
    return;
  }
  if (help_opened_at) {
    if (key || (mouse && mouse->kind == input::MouseKind::Click)) help_opened_at.reset();
    return;
  }
  switch (screen.kind) {
    case Screen::Kind::Loading:
      if (key && is_quit(key->code)) quit = true;
      return;
    case Screen::Kind::NotSignedIn:
    case Screen::Kind::Error:
      if (key && is_quit(key->code)) {
        quit = true;
      } else if (key && is_char(key->code, 'r')) {
        screen = Screen::loading();
        loading_since = now;
        retry_status();
      }
      return;
    case Screen::Kind::Ready:
      break;
  }
  if (key) {
    handle_key(key->code, now);
  } else if (mouse) {
    handle_mouse(*mouse, now);
  } else if (focus == Focus::Search) {
    type_into_search(text::sanitize(std::get<input::Paste>(event).text, true), now);
  }
}

void App::handle_key(KeyCode key, Instant now) {
  switch (focus) {
    case Focus::List:
      handle_list_key(key, now);
      break;
    case Focus::Search:
      handle_search_key(key, now);
      break;
    case Focus::Pane:
      handle_pane_key(key, now);
      break;
  }
}

void App::handle_list_key(KeyCode key, Instant now) {
  if (const auto move = list_move(key)) {
    move_selection(list, *move, now);
    load_more_if_near_end();
  } else if (is_char(key, 'l') || key.kind == Kind::Enter || key.kind == Kind::Right) {
    open_chat(now);
  } else if (is_char(key, '/')) {
    focus = Focus::Search;
  } else if (is_char(key, '?')) {
    help_opened_at = now;
  } else if (is_char(key, 'q')) {
    quit = true;
  } else if (is_char(key, 'r')) {
    refresh_list();
  } else if (is_tab(key)) {
    if (open_key) {
      focus = Focus::Pane;
      if (!wide) pane_switched_at = now;
    }
  } else if (key.kind == Kind::Esc) {
    if (!search.empty()) set_search({}, now);
  }
}

void App::handle_search_key(KeyCode key, Instant now) {
  if (const auto move = search_move(key)) {
    move_selection(list, *move, now);
    load_more_if_near_end();
    return;
  }
  switch (key.kind) {
    case Kind::Char: {
      std::string typed;
      mtproto::utf8::append(typed, key.ch);
      type_into_search(typed, now);
      return;
    }
    case Kind::Backspace:
      if (!search.empty()) set_search(without_last_char(search), now);
      return;
    case Kind::Ctrl:
      if (key.ch == 'u') set_search({}, now);
      if (key.ch == 'w') set_search(without_last_word(search), now);
      return;
    case Kind::Enter:
      focus = Focus::List;
      open_chat(now);
      return;
    case Kind::Esc:
      if (!search.empty()) set_search({}, now);
      focus = Focus::List;
      return;
    case Kind::Tab:
    case Kind::BackTab:
      focus = Focus::List;
      return;
    default:
      return;
  }
}

void App::handle_pane_key(KeyCode key, Instant now) {
  constexpr float kToEnd = std::numeric_limits<float>::max();
  float page = 10.0F;
  if (const ChatView* view = open_view()) {
    page = view->page_lines < 4 ? 1.0F : static_cast<float>(view->page_lines - 2);
  }
  if (is_char(key, 'k') || key.kind == Kind::Up) {
    scroll_by(1.0F, now);
  } else if (is_char(key, 'j') || key.kind == Kind::Down) {
    scroll_by(-1.0F, now);
  } else if (key.kind == Kind::PageUp || is_ctrl(key, 'u') || is_ctrl(key, 'b')) {
    scroll_by(page, now);
  } else if (key.kind == Kind::PageDown || is_ctrl(key, 'd') || is_ctrl(key, 'f') ||
             is_char(key, ' ')) {
    scroll_by(-page, now);
  } else if (is_char(key, 'g') || key.kind == Kind::Home) {
    scroll_by(kToEnd, now);
  } else if (is_char(key, 'G') || key.kind == Kind::End) {
    scroll_by(-kToEnd, now);
  } else if (is_char(key, 'h') || key.kind == Kind::Left || key.kind == Kind::Esc ||
             key.kind == Kind::Backspace || is_tab(key)) {
    focus_list(now);
  } else if (is_char(key, '?')) {
    help_opened_at = now;
  } else if (is_char(key, 'q')) {
    quit = true;
  } else if (is_char(key, 'r')) {
    reload_chat(now);
  }
}

void App::focus_list(Instant now) {
  focus = Focus::List;
  if (!wide) pane_switched_at = now;
}

void App::load_more_if_near_end() {
  if (list.error || !list.next_cursor || list.loading || list.search_pending) return;
  if (list.selected + std::max(list.visible_rows, kLookahead) >= list.chats.size()) load_chats();
}

}  // namespace tui::app
