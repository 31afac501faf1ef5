#pragma once

// The terminal's settings are changed through the system's `stty` program,
// which works on its standard input: ours, the terminal.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tui::terminal {

// Where stty is: "/bin/stty" when that is a regular file (links followed),
// else the first executable regular file named stty in an absolute directory
// of path_list (colon-separated, like PATH). Empty and relative entries are
// skipped: they name the current directory, where anyone could have put a
// program of that name.
std::optional<std::string> locate_stty(const std::string& preferred, std::string_view path_list);

// locate_stty for "/bin/stty" and the process's PATH (the system's default
// search path when PATH is unset).
std::optional<std::string> find_stty();

// Runs stty with one or two arguments: standard input inherited, standard
// error discarded, standard output captured and returned as UTF-8 (invalid
// sequences replaced), trimmed of white space at both ends. Throws
// mtproto::Error: "Cannot run stty" over the system error when it cannot be
// started or waited for, "stty exited with ..." when it fails.
std::string run_stty(const std::vector<std::string>& args);

// run_stty with a given program file.
std::string run_stty_program(const std::string& program, const std::vector<std::string>& args);

}  // namespace tui::terminal
