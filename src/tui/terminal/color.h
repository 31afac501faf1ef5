#pragma once

// Whether the terminal takes 24-bit colour, and the nearest colour of the
// 256-colour palette for terminals that do not.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tui/canvas/canvas.h"

namespace tui::terminal {

enum class ColorMode : std::uint8_t {
  TrueColor,  // colours are sent as 24-bit SGR (38;2 and 48;2)
  Ansi256,    // colours are sent as palette indexes (38;5 and 48;5)
};

// The value of an environment variable, or nothing when it is unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// Decides from COLORTERM, TERM, TERM_PROGRAM and KITTY_WINDOW_ID of the
// process environment.
ColorMode detect_color_mode();
// The same from another source of variables (tests).
ColorMode detect_color_mode(const EnvLookup& env);

// The index in the 256-colour palette nearest to the colour: a step of the
// 6×6×6 cube (16-231) or of the grey ramp (232-255), whichever is closer,
// the cube on a tie.
std::uint8_t ansi256_index(canvas::Rgb colour);

}  // namespace tui::terminal
