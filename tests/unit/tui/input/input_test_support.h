#pragma once

// Readable failure output and short constructors for the input decoder tests.

#include <ostream>
#include <string>
#include <vector>

#include "mtproto/utf8.h"
#include "tui/input/input.h"

namespace tui::input {

inline const char* kind_name(KeyCode::Kind kind) {
  static const char* const names[] = {"Char",      "Ctrl",   "Alt", "Enter",  "Tab",     "BackTab",
                                      "Backspace", "Delete", "Esc", "Up",     "Down",    "Left",
                                      "Right",     "Home",   "End", "PageUp", "PageDown"};
  return names[static_cast<int>(kind)];
}

inline void PrintTo(const Event& event, std::ostream* os) {
  if (const auto* key = std::get_if<Key>(&event)) {
    *os << kind_name(key->code.kind);
    if (key->code.ch != 0) {
      std::string text;
      mtproto::utf8::append(text, key->code.ch);
      *os << "('" << text << "')";
    }
  } else if (const auto* mouse = std::get_if<Mouse>(&event)) {
    static const char* const kinds[] = {"Click", "WheelUp", "WheelDown"};
    *os << kinds[static_cast<int>(mouse->kind)] << "@" << mouse->x << "," << mouse->y;
  } else {
    const auto& text = std::get<Paste>(event).text;
    *os << "Paste(" << text.size() << " bytes: \"" << text.substr(0, 40) << "\")";
  }
}

}  // namespace tui::input

namespace tui::input::testing {

inline const std::string ESC = "\x1b";

using K = KeyCode::Kind;
using Events = std::vector<Event>;

inline Event key(K kind) { return Key{KeyCode::plain(kind)}; }
inline Event chr(char32_t c) { return Key{KeyCode::character(c)}; }
inline Event ctrl(char32_t c) { return Key{KeyCode::ctrl(c)}; }
inline Event alt(char32_t c) { return Key{KeyCode::alt(c)}; }
inline Event click(std::uint16_t x, std::uint16_t y) { return Mouse{x, y, MouseKind::Click}; }
inline Event wheel_up(std::uint16_t x, std::uint16_t y) { return Mouse{x, y, MouseKind::WheelUp}; }
inline Event wheel_down(std::uint16_t x, std::uint16_t y) {
  return Mouse{x, y, MouseKind::WheelDown};
}
inline Event paste(std::string text) { return Paste{std::move(text)}; }

}  // namespace tui::input::testing
