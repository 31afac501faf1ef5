#pragma once

// Every write to the terminal goes through here, under the process's
// standard-output lock, so a frame and the leave sequence never interleave.

#include <string_view>

namespace tui::terminal {

// Writes all of bytes to standard output and flushes it. Throws
// mtproto::Error with the system error when a write fails.
void write_terminal(std::string_view bytes);

// Writes a frame while the terminal is in the program's state, deciding that
// under the same lock the restore path holds while it gives the terminal
// back, so no frame ever lands on the restored screen. Returns whether it
// wrote; throws like write_terminal.
bool write_frame(std::string_view bytes);

}  // namespace tui::terminal
