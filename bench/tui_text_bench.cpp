// Text measurement and drawing run for every visible message on every frame,
// so they are measured here: throughput, and heap allocations per operation
// (the width lookups and a frame drawn into a reused buffer should need none).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "tui/canvas/canvas.h"
#include "tui/text/text.h"

namespace {

std::atomic<size_t> allocations{0};

}  // namespace

// Kept out of line: GCC otherwise pairs the inlined free() with the new
// expression and reports a mismatch.
[[gnu::noinline]] void* operator new(size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

// About 2 KB of a chat message mixing scripts, emoji, links and mentions.
std::string sample_message() {
  const std::string sentence =
      "Hello @team, the build on https://example.com/ci/42 passed \U0001F389\U0001F44D\U0001F3FD "
      "Привет всем, сборка прошла успешно. 今日はいい天気ですね。 e\u0301te\u0301 "
      "\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F1FA\U0001F1E6 #release\n";
  std::string text;
  while (text.size() < 2048) text += sentence;
  return text;
}

void count_allocations(benchmark::State& state, size_t before) {
  state.counters["allocs_per_op"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}

void BM_StrWidth(benchmark::State& state) {
  const std::string text = sample_message();
  const size_t before = allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(tui::text::str_width(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  count_allocations(state, before);
}
BENCHMARK(BM_StrWidth);

void BM_Sanitize(benchmark::State& state) {
  const std::string text = sample_message();
  const size_t before = allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(tui::text::sanitize(text, false));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  count_allocations(state, before);
}
BENCHMARK(BM_Sanitize);

void BM_Wrap(benchmark::State& state) {
  const std::string text = sample_message();
  const size_t before = allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(tui::text::wrap(text, 60));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  count_allocations(state, before);
}
BENCHMARK(BM_Wrap);

// One 200 x 50 frame: reset, then every row written with mixed text.
void BM_DrawFrame(benchmark::State& state) {
  const tui::canvas::Rgb fg{240, 244, 247}, bg{14, 22, 33};
  tui::canvas::Buffer buffer(200, 50, fg, bg);
  const std::string text = sample_message();
  const tui::canvas::Style style{.fg = fg, .bold = true};
  const auto draw = [&] {
    buffer.reset(200, 50, fg, bg);
    for (uint16_t y = 0; y < 50; ++y) {
      buffer.put_str(0, y, std::string_view(text).substr(y * 30), 200, style);
    }
  };
  draw();  // the cells' symbol storage grows once
  const size_t before = allocations.load();
  for (auto _ : state) {
    draw();
    benchmark::ClobberMemory();
  }
  count_allocations(state, before);
}
BENCHMARK(BM_DrawFrame);

}  // namespace

BENCHMARK_MAIN();
