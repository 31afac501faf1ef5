#include "tui/terminal/color.h"

#include <gtest/gtest.h>

#include <map>

namespace tui::terminal {
namespace {

struct ColourCase {
  canvas::Rgb colour;
  int index;
};

TEST(Ansi256Index, MapsToTheNearerOfCubeAndGreyRamp) {
  const std::vector<ColourCase> cases = {
      {{255, 255, 255}, 231},  // cube white
      {{0, 0, 0}, 16},         // cube black
      {{240, 244, 247}, 255},  // the UI's text colour: lightest grey
      {{14, 22, 33}, 234},     // the UI's background: a dark grey
      {{128, 128, 128}, 244},  // mid grey
      {{255, 0, 0}, 196},      // pure red
      {{0, 0, 95}, 17},        // first cube step of blue
      {{95, 95, 95}, 59},      // exactly a cube level, although a grey
      {{8, 8, 8}, 232},        // exactly the darkest grey step
      {{238, 238, 238}, 255},  // exactly the lightest grey step
      {{2, 2, 2}, 16},         // average below 3: grey step 0, but the cube is nearer
      {{4, 4, 4}, 16},         // grey and cube equally near: the cube wins
      {{47, 48, 200}, 26},     // the step boundary at 48
      {{114, 0, 0}, 52},       // the step boundary at 115
      {{115, 154, 255}, 105},  // (x - 35) / 40 from 115 on
  };
  for (const auto& [colour, index] : cases) {
    SCOPED_TRACE(testing::Message()
                 << int{colour.r} << "," << int{colour.g} << "," << int{colour.b});
    EXPECT_EQ(ansi256_index(colour), index);
  }
}

TEST(Ansi256Index, StaysInsideThePaletteForEveryGrey) {
  for (int v = 0; v < 256; ++v) {
    const auto c = static_cast<std::uint8_t>(v);
    const int index = ansi256_index({c, c, c});
    // A grey lands on the cube's diagonal or on the grey ramp, never on a tint.
    const bool on_diagonal = index >= 16 && index <= 231 && (index - 16) % 43 == 0;
    EXPECT_TRUE(on_diagonal || index >= 232) << v << " -> " << index;
  }
}

using Env = std::map<std::string, std::string>;

ColorMode detect(const Env& env) {
  return detect_color_mode([&](const char* name) -> std::optional<std::string> {
    const auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  });
}

TEST(DetectColorMode, ReadsTheFourVariables) {
  const std::vector<std::pair<Env, ColorMode>> cases = {
      {{}, ColorMode::Ansi256},
      {{{"COLORTERM", "truecolor"}}, ColorMode::TrueColor},
      {{{"COLORTERM", "24BIT"}}, ColorMode::TrueColor},
      {{{"COLORTERM", "yes"}, {"TERM", "xterm-256color"}}, ColorMode::Ansi256},
      {{{"TERM", "xterm-direct"}}, ColorMode::TrueColor},
      {{{"TERM", "XTERM-TRUECOLOR"}}, ColorMode::TrueColor},
      {{{"TERM_PROGRAM", "vscode"}}, ColorMode::TrueColor},
      {{{"TERM_PROGRAM", "iTerm.app"}}, ColorMode::TrueColor},
      {{{"TERM_PROGRAM", "WezTerm"}}, ColorMode::TrueColor},
      {{{"TERM_PROGRAM", "vscode-insiders"}}, ColorMode::Ansi256},
      {{{"TERM_PROGRAM", "Apple_Terminal"}}, ColorMode::Ansi256},
      {{{"KITTY_WINDOW_ID", ""}}, ColorMode::TrueColor},
      // Not valid UTF-8 counts as empty.
      {{{"COLORTERM", "truecolor\xff"}}, ColorMode::Ansi256},
      {{{"TERM_PROGRAM", "ghostty\xc3"}}, ColorMode::Ansi256},
  };
  for (const auto& [env, mode] : cases) {
    std::string description;
    for (const auto& [name, value] : env) description += name + "=" + value + " ";
    SCOPED_TRACE(description);
    EXPECT_EQ(detect(env), mode);
  }
}

}  // namespace
}  // namespace tui::terminal
