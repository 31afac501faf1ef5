#pragma once

// Names of people and chats as the terminal UI shows them. Telegram sends a
// deleted account with a name that is present but empty, so an empty or blank
// name counts as none wherever a name is shown.

#include <string>
#include <string_view>

namespace tui::layout {

// What a sender or a chat without a name is shown as.
inline constexpr std::string_view kDeletedAccount = "Deleted account";

// The name made safe for one line, or `fallback` when it is empty or blank (a
// name that is missing is passed as empty).
std::string shown_name(std::string_view name, std::string_view fallback);

}  // namespace tui::layout
