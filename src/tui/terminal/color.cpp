#include "tui/terminal/color.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "mtproto/utf8.h"

namespace tui::terminal {
namespace {

// Unset, or not valid UTF-8, counts as empty; the rest is compared in lower
// case (ASCII only).
std::string variable_text(const EnvLookup& env, const char* name) {
  std::optional<std::string> value = env(name);
  if (!value || !mtproto::utf8::is_valid(*value)) return {};
  std::string text = std::move(*value);
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return text;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Terminals known to take 24-bit colour without saying so in COLORTERM.
constexpr std::array<std::string_view, 6> kTrueColorPrograms = {
    "hyper", "vscode", "wezterm", "ghostty", "iterm.app", "warpterminal"};

int cube_step(int x) {
  if (x < 48) return 0;
  if (x < 115) return 1;
  return (x - 35) / 40;
}

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

int square(int x) { return x * x; }

}  // namespace

ColorMode detect_color_mode() {
  return detect_color_mode([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

ColorMode detect_color_mode(const EnvLookup& env) {
  const std::string colorterm = variable_text(env, "COLORTERM");
  if (contains(colorterm, "truecolor") || contains(colorterm, "24bit")) {
    return ColorMode::TrueColor;
  }
  const std::string term = variable_text(env, "TERM");
  if (contains(term, "direct") || contains(term, "truecolor")) return ColorMode::TrueColor;
  const std::string program = variable_text(env, "TERM_PROGRAM");
  if (std::find(kTrueColorPrograms.begin(), kTrueColorPrograms.end(), program) !=
      kTrueColorPrograms.end()) {
    return ColorMode::TrueColor;
  }
  if (env("KITTY_WINDOW_ID").has_value()) return ColorMode::TrueColor;
  return ColorMode::Ansi256;
}

std::uint8_t ansi256_index(canvas::Rgb colour) {
  const int red = colour.r;
  const int green = colour.g;
  const int blue = colour.b;

  const int r = cube_step(red);
  const int g = cube_step(green);
  const int b = cube_step(blue);
  const int cube_distance =
      square(red - kCubeLevels[r]) + square(green - kCubeLevels[g]) + square(blue - kCubeLevels[b]);

  const int average = (red + green + blue) / 3;
  const int k = std::min(average < 3 ? 0 : (average - 3) / 10, 23);
  const int grey = 8 + 10 * k;
  const int grey_distance = square(red - grey) + square(green - grey) + square(blue - grey);

  if (grey_distance < cube_distance) return static_cast<std::uint8_t>(232 + k);
  return static_cast<std::uint8_t>(16 + 36 * r + 6 * g + b);
}

}  // namespace tui::terminal
