// Encoding terminal frames: a full repaint of a large window, and the
// difference when one line changed (typing in a search field, a toast).

#include <benchmark/benchmark.h>

#include <string>

#include "tui/canvas/canvas.h"
#include "tui/terminal/frame.h"

namespace {

using tui::canvas::Buffer;
using tui::canvas::Rgb;
using tui::canvas::Style;
using tui::terminal::ColorMode;

constexpr std::uint16_t kWidth = 200;
constexpr std::uint16_t kHeight = 60;
const Rgb kText{240, 244, 247};
const Rgb kBackground{14, 22, 33};

// A screen like the chat view: a list pane with names and previews, a chat
// pane with messages in a few styles, some wide characters and emoji.
Buffer chat_screen() {
  Buffer frame(kWidth, kHeight, kText, kBackground);
  const Style name{Rgb{100, 181, 239}, std::nullopt, true, false};
  const Style preview{Rgb{130, 140, 150}, Rgb{23, 33, 43}, false, false};
  const Style message{std::nullopt, Rgb{24, 37, 51}, false, false};
  const Style link{Rgb{100, 181, 239}, Rgb{24, 37, 51}, false, true};
  for (std::uint16_t y = 0; y < kHeight; ++y) {
    frame.put_str(0, y, y % 2 == 0 ? "Alice Example" : "  Last message preview text…", 50,
                  y % 2 == 0 ? name : preview);
    std::uint16_t x = 52;
    x += frame.put_str(x, y, "Meeting moved to 15:30, see ", 140, message);
    x += frame.put_str(x, y, "https://example.org/agenda", 140, link);
    x += frame.put_str(x, y, " 👍 日本語のテキスト and some more words to fill the row", 140,
                       message);
  }
  return frame;
}

void BM_FullRepaint(benchmark::State& state, ColorMode mode) {
  const Buffer frame = chat_screen();
  std::string out;
  out.reserve(65536);
  for (auto _ : state) {
    tui::terminal::encode_frame(nullptr, frame, mode, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}

void BM_OneLineChanged(benchmark::State& state, ColorMode mode) {
  Buffer frame = chat_screen();
  tui::terminal::FrameSnapshot previous;
  previous.assign(frame);
  frame.put_str(52, 30, "A new message arrived just now, in a line of its own", 140,
                Style{Rgb{255, 255, 255}, Rgb{43, 82, 120}, true, false});
  std::string out;
  out.reserve(65536);
  for (auto _ : state) {
    tui::terminal::encode_frame(&previous, frame, mode, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}

BENCHMARK_CAPTURE(BM_FullRepaint, true_colour, ColorMode::TrueColor)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FullRepaint, ansi256, ColorMode::Ansi256)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OneLineChanged, true_colour, ColorMode::TrueColor)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OneLineChanged, ansi256, ColorMode::Ansi256)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
