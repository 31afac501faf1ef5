// The settings saved before raw mode, and the ways they are put back: the
// Terminal's destruction and the fatal-error hook, on whichever thread.

#include <signal.h>
#include <unistd.h>

#include <exception>
#include <mutex>

#include "os/io.h"
#include "tui/terminal/output.h"
#include "tui/terminal/saved.h"
#include "tui/terminal/terminal.h"

namespace tui::terminal {
namespace {

constexpr int kFatalExitStatus = 101;

std::terminate_handler replaced_handler = nullptr;

void exit_fatal(int) { ::_exit(kFatalExitStatus); }

[[noreturn]] void fatal_error_hook() {
  const bool restored = restore();
  if (restored) {
    // The replaced handler prints the message and then aborts as a terminate
    // handler must; the abort is turned into the fatal exit status.
    struct sigaction action {};
    action.sa_handler = exit_fatal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGABRT, &action, nullptr);
  }
  if (replaced_handler != nullptr) replaced_handler();
  if (restored) ::_exit(kFatalExitStatus);
  std::abort();
}

}  // namespace

SavedSettings& saved_settings() {
  // Never destroyed: a fatal error during static destruction still finds it.
  static SavedSettings* const saved = new SavedSettings;
  return *saved;
}

void save_settings(std::string settings) {
  SavedSettings& saved = saved_settings();
  const std::lock_guard lock(saved.mutex);
  saved.value = std::move(settings);
}

bool restore() {
  std::optional<std::string> settings;
  {
    // Held from taking the settings until the leave sequence is out: a frame
    // being written finishes first, and a later one sees the terminal given
    // back (write_frame).
    const os::StdoutLock output;
    {
      SavedSettings& saved = saved_settings();
      const std::lock_guard lock(saved.mutex);
      settings.swap(saved.value);
    }
    if (!settings) return false;
    try {
      write_terminal(kLeaveSequence);
    } catch (const std::exception&) {
      // Restoring goes on: the settings matter more than the screen.
    }
  }
  try {
    run_stty({*settings});
  } catch (const std::exception&) {
    // Nothing more can be done for the terminal.
  }
  return true;
}

void install_fatal_error_hook() {
  static std::once_flag installed;
  std::call_once(installed, [] { replaced_handler = std::set_terminate(fatal_error_hook); });
}

}  // namespace tui::terminal
