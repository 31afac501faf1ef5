// Cost of writing and reading continuation tokens: a chat cursor holding one full dialog page
// (100 pending summaries), and the largest token a reader accepts.
#include <benchmark/benchmark.h>

#include <string>

#include "service/tokens/cursors.h"
#include "service/tokens/tokens.h"

namespace {

service::ChatCursor full_page_cursor() {
  service::ChatCursor cursor;
  cursor.query = "зувра";
  cursor.offset = {true, {"user:1", "channel:7"}, 1700000000, 99, "channel:7", 1234567890123};
  for (int i = 0; i < 100; ++i) {
    cursor.pending.push_back({"user:" + std::to_string(1000 + i),
                              "Собеседник номер " + std::to_string(i), "user_" + std::to_string(i),
                              "user", i});
  }
  return cursor;
}

void BM_EncodeChatCursor(benchmark::State& state) {
  const auto cursor = full_page_cursor();
  for (auto _ : state) {
    benchmark::DoNotOptimize(service::encode_token(service::kChatsTokenKind, cursor));
  }
}
BENCHMARK(BM_EncodeChatCursor);

void BM_DecodeChatCursor(benchmark::State& state) {
  const std::string token = service::encode_token(service::kChatsTokenKind, full_page_cursor());
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        service::decode_token<service::ChatCursor>(token, service::kChatsTokenKind));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * token.size()));
}
BENCHMARK(BM_DecodeChatCursor);

void BM_DecodeLargestToken(benchmark::State& state) {
  service::ChatCursor cursor;
  cursor.query.assign(98000, 'q');
  const std::string token = service::encode_token(service::kChatsTokenKind, cursor);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        service::decode_token<service::ChatCursor>(token, service::kChatsTokenKind));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * token.size()));
}
BENCHMARK(BM_DecodeLargestToken);

}  // namespace

BENCHMARK_MAIN();
