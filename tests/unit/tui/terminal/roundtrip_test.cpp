// Random frame sequences, wide characters and emoji included, encoded as
// differences and replayed on a tiny terminal: after every frame the screen
// must show exactly that frame.

#include <gtest/gtest.h>

#include <random>

#include "tui/canvas/canvas.h"
#include "tui/terminal/frame.h"
#include "unit/tui/terminal/emulator.h"

namespace tui::terminal {
namespace {

using canvas::Buffer;
using canvas::Rgb;
using testing::Emulator;

struct Symbol {
  std::string text;
  int width;
};

const std::vector<Symbol>& symbols() {
  static const std::vector<Symbol> all = {
      {" ", 1},
      {"a", 1},
      {"Z", 1},
      {"~", 1},
      {"é", 1},
      {"ж", 1},
      {"Ω", 1},
      {"─", 1},
      {"█", 1},
      {"→", 1},
      {"…", 1},
      {"⠿", 1},
      {"e\xcc\x81", 1},                 // e + combining acute
      {"ℕ", 1},                         // narrow, outside the common ranges
      {"中", 2},                        // CJK
      {"あ", 2},                        // kana
      {"😀", 2},                         // emoji
      {"👍🏽", 2},                  // emoji with skin tone
      {"👨\u200d👩\u200d👧", 2},           // ZWJ family
      {"🇺🇦", 2},                        // flag
      {"\xe2\x9d\xa4\xef\xb8\x8f", 2},  // heart with emoji presentation
  };
  return all;
}

std::map<std::string, int> symbol_widths() {
  std::map<std::string, int> widths;
  for (const Symbol& symbol : symbols()) widths[symbol.text] = symbol.width;
  return widths;
}

class FrameGenerator {
 public:
  explicit FrameGenerator(unsigned seed) : random_(seed) {}

  // A few colours and attributes, so that runs of equal style occur.
  canvas::Style style() {
    static const Rgb colours[] = {{240, 244, 247}, {14, 22, 33}, {255, 0, 0}, {0, 128, 255}};
    canvas::Style style;
    style.fg = colours[pick(4)];
    if (pick(2) == 0) style.bg = colours[pick(4)];
    style.bold = pick(4) == 0;
    style.underline = pick(5) == 0;
    return style;
  }

  void mutate(Buffer& frame) {
    const int changes = pick(3) == 0 ? 1 : 1 + pick(frame.width() * frame.height());
    for (int i = 0; i < changes; ++i) {
      const auto x = static_cast<std::uint16_t>(pick(frame.width()));
      const auto y = static_cast<std::uint16_t>(pick(frame.height()));
      const Symbol& symbol = symbols()[pick(static_cast<int>(symbols().size()))];
      // The canvas never leaves a wide symbol in the last column.
      if (symbol.width == 2 && x + 1 >= frame.width()) continue;
      frame.set_cell(x, y, symbol.text, static_cast<std::uint8_t>(symbol.width), style());
    }
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

 private:
  std::mt19937 random_;
};

void check_sequence(unsigned seed, ColorMode mode) {
  FrameGenerator generator(seed);
  Emulator emulator(symbol_widths());
  // Reused from frame to frame, as the terminal does.
  FrameSnapshot previous;
  bool has_previous = false;
  Buffer frame(1, 1, {240, 244, 247}, {14, 22, 33});
  std::string out;
  for (int step = 0; step < 25; ++step) {
    if (step == 0 || generator.pick(8) == 0) {
      const auto width = static_cast<std::uint16_t>(1 + generator.pick(14));
      const auto height = static_cast<std::uint16_t>(1 + generator.pick(5));
      frame.reset(width, height, {240, 244, 247}, {14, 22, 33});
      emulator.resize(width, height);
      // The run loop forgets the previous frame on every resize signal.
      has_previous = false;
    }
    // A resize signal may also come without a change of size.
    if (generator.pick(10) == 0) has_previous = false;
    generator.mutate(frame);

    encode_frame(has_previous ? &previous : nullptr, frame, mode, out);
    const std::string fault = emulator.replay(out);
    ASSERT_EQ(fault, "") << "seed " << seed << " step " << step;
    ASSERT_EQ(emulator.cells(), testing::expected_screen(frame, mode))
        << "seed " << seed << " step " << step;
    previous.assign(frame);
    has_previous = true;
  }
}

TEST(FrameRoundTrip, ScreenEqualsEveryFrameInTrueColour) {
  for (unsigned seed = 1; seed <= 400; ++seed) {
    check_sequence(seed, ColorMode::TrueColor);
    if (HasFatalFailure()) return;
  }
}

TEST(FrameRoundTrip, ScreenEqualsEveryFrameIn256Colours) {
  for (unsigned seed = 1001; seed <= 1400; ++seed) {
    check_sequence(seed, ColorMode::Ansi256);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace tui::terminal
