#pragma once

// The terminal for the length of a `tui` run: raw mode without echo, the
// alternate screen, a hidden cursor, auto-wrap off, SGR mouse reports and
// bracketed paste. Frames are sent as the difference from the one before.
// The terminal is given back on every way out: the Terminal's destruction,
// a failed enter, and a fatal error (std::terminate) on any thread, which
// then ends the process with status 101.

#include <cstdint>
#include <string>
#include <string_view>

#include "tui/canvas/canvas.h"
#include "tui/terminal/color.h"
#include "tui/terminal/snapshot.h"
#include "tui/terminal/stty.h"

namespace tui::terminal {

// ESC[?1049h ESC[?25l ESC[?7l ESC[?1000h ESC[?1006h ESC[?2004h ESC[H ESC[2J
inline constexpr std::string_view kEnterSequence =
    "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?1000h\x1b[?1006h\x1b[?2004h\x1b[H\x1b[2J";
// ESC[?2004l ESC[?1006l ESC[?1000l ESC[0m ESC[?7h ESC[?25h ESC[?1049l
inline constexpr std::string_view kLeaveSequence =
    "\x1b[?2004l\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// The size of the terminal in cells.
struct Size {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

inline constexpr Size kFallbackSize{80, 24};

class Terminal {
 public:
  // Switches the terminal into the program's state and writes the enter
  // sequence. Throws mtproto::Error; when standard input or output is not a
  // terminal, or stty fails, nothing has been changed; when the enter
  // sequence cannot be written the terminal is restored first.
  static Terminal enter(ColorMode mode);

  // The terminal's size from `stty size`, or 80 × 24 when that fails or
  // answers something unreadable or a zero. Never fails.
  static Size size();

  // Sends the difference between the frame and the one before, in one write;
  // nothing once the terminal was given back (a fatal error on another
  // thread). Throws mtproto::Error when the write fails; the previous frame
  // stays, so nothing is assumed about what reached the screen.
  void draw(const canvas::Buffer& frame);

  // Makes the next draw a full repaint (after a resize the screen content is
  // unknown).
  void forget_previous() { has_previous_ = false; }

  ColorMode mode() const { return mode_; }

  Terminal(Terminal&& other) noexcept;
  Terminal& operator=(Terminal&&) = delete;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  // Restores the terminal (unless a fatal error already did).
  ~Terminal();

 private:
  explicit Terminal(ColorMode mode);

  std::string out_;
  // The last frame that was written and flushed completely.
  FrameSnapshot previous_;
  bool has_previous_ = false;
  ColorMode mode_;
  // A moved-from Terminal no longer owns the terminal and restores nothing.
  bool owner_ = true;
};

// Gives the terminal back if it is in the program's state: writes the leave
// sequence and runs stty with the saved settings, ignoring errors. Returns
// whether there was anything to restore; only the first call after an enter
// does anything, whichever thread makes it.
bool restore();

// Replaces the std::terminate handler by one that restores the terminal,
// calls the handler it replaced (which prints the stop message, now on the
// normal screen), and ends the process with status 101 when it restored a
// terminal. Installed at most once per process; called by Terminal::enter.
void install_fatal_error_hook();

// The size from the answer of `stty size` ("rows columns").
Size parse_stty_size(std::string_view answer);

}  // namespace tui::terminal
