#pragma once

// The terminal settings that `stty -g` printed before raw mode, present
// exactly while the terminal is in the program's state. Held only to put the
// value in or take it out, never while writing or running stty, so of two
// threads restoring at once only the one that takes the value restores.

#include <mutex>
#include <optional>
#include <string>

namespace tui::terminal {

struct SavedSettings {
  // std::mutex has no poisoning: a fatal error on a thread cannot leave it
  // unusable for the restore path.
  std::mutex mutex;
  std::optional<std::string> value;
};

SavedSettings& saved_settings();

// Puts settings in, replacing any value already there.
void save_settings(std::string settings);

}  // namespace tui::terminal
