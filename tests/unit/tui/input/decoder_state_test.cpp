// The decoder's state across feeds: the wait for the rest of a sequence, the
// flush 30 ms after the last feed, the CSI length limit and the paste cap.

#include <gtest/gtest.h>

#include <string>

#include "unit/tui/input/input_test_support.h"

namespace tui::input {
namespace {

using namespace testing;
using namespace std::chrono_literals;
using Clock = Decoder::Clock;

const Clock::time_point T0 = Clock::time_point{} + 1h;

TEST(DecoderWait, SequenceInThreeChunksSetsAndClearsPendingSince) {
  Decoder decoder;
  EXPECT_EQ(decoder.feed(ESC, T0), Events{});
  EXPECT_EQ(decoder.pending_since(), T0);
  EXPECT_EQ(decoder.feed("[", T0 + 10ms), Events{});
  EXPECT_EQ(decoder.pending_since(), T0 + 10ms);
  EXPECT_EQ(decoder.feed("A", T0 + 20ms), Events{key(K::Up)});
  EXPECT_EQ(decoder.pending_since(), std::nullopt);
  EXPECT_EQ(decoder.flush_deadline(), std::nullopt);
}

TEST(DecoderWait, LoneEscBecomesEscOnlyOnceThirtyMillisecondsHavePassed) {
  Decoder decoder;
  decoder.feed(ESC, T0);
  EXPECT_EQ(decoder.flush_deadline(), T0 + 30ms);
  EXPECT_EQ(decoder.flush_if_due(T0 + 29ms), Events{});
  EXPECT_EQ(decoder.pending_since(), T0);
  EXPECT_EQ(decoder.flush_if_due(T0 + 30ms), Events{key(K::Esc)});
  EXPECT_EQ(decoder.pending_since(), std::nullopt);
  EXPECT_EQ(decoder.flush_if_due(T0 + 90ms), Events{});
}

TEST(DecoderWait, EveryFeedThatLeavesBytesRestartsTheWait) {
  Decoder decoder;
  decoder.feed(ESC, T0);
  decoder.feed("[", T0 + 25ms);
  EXPECT_EQ(decoder.flush_if_due(T0 + 40ms), Events{});
  // The rest of the sequence arrives in time.
  EXPECT_EQ(decoder.feed("B", T0 + 45ms), Events{key(K::Down)});
  EXPECT_EQ(decoder.flush_if_due(T0 + 100ms), Events{});
}

TEST(DecoderWait, FlushedUnfinishedSequenceLeavesTheDecoderIdle) {
  Decoder decoder;
  decoder.feed(ESC + "[1;", T0);
  EXPECT_EQ(decoder.flush_if_due(T0 + 30ms), Events{});
  // The dropped head does not glue onto the next key.
  EXPECT_EQ(decoder.feed("A", T0 + 40ms), Events{chr('A')});
  EXPECT_EQ(decoder.pending_since(), std::nullopt);
}

TEST(DecoderCsiLimit, SixtyThreePendingBytesWaitAndTheSixtyFourthDropsThemAll) {
  Decoder decoder;
  const std::string head = ESC + "[" + std::string(61, '1');
  ASSERT_EQ(head.size(), 63u);
  EXPECT_EQ(decoder.feed(head, T0), Events{});
  EXPECT_EQ(decoder.pending_since(), T0);
  EXPECT_EQ(decoder.feed("1", T0 + 1ms), Events{});
  EXPECT_EQ(decoder.pending_since(), std::nullopt);
  // Had the bytes been kept, this final byte would have made a cursor key.
  EXPECT_EQ(decoder.feed("A", T0 + 2ms), Events{chr('A')});
}

TEST(DecoderCsiLimit, LongCompleteSequenceInOneChunkIsStillRead) {
  Decoder decoder;
  EXPECT_EQ(decoder.feed(ESC + "[" + std::string(100, '0') + "5~", T0), Events{key(K::PageUp)});
}

TEST(DecoderPaste, NeverTimesOut) {
  Decoder decoder;
  decoder.feed(ESC + "[200~abc" + ESC + "[20", T0);
  EXPECT_TRUE(decoder.in_paste());
  EXPECT_EQ(decoder.pending_since(), std::nullopt);
  EXPECT_EQ(decoder.flush_if_due(T0 + 1h), Events{});
  Events flushed;
  decoder.decode(flushed, Flush::Yes);
  EXPECT_EQ(flushed, Events{});
  EXPECT_EQ(decoder.feed("1~", T0 + 2h), Events{paste("abc")});
  EXPECT_FALSE(decoder.in_paste());
}

TEST(DecoderPaste, IsCutAtTheCapAcrossChunks) {
  std::string content;
  for (int i = 0; i < 70000; ++i) content += static_cast<char>('a' + i % 26);
  const std::string bytes = ESC + "[200~" + content + ESC + "[201~q";
  for (const std::size_t chunk : {std::size_t{1000}, std::size_t{4096}, bytes.size()}) {
    SCOPED_TRACE("chunks of " + std::to_string(chunk));
    Decoder decoder;
    Events events;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
      const Events more = decoder.feed(bytes.substr(at, chunk), T0);
      events.insert(events.end(), more.begin(), more.end());
    }
    EXPECT_EQ(events, (Events{paste(content.substr(0, kMaxPasteBytes)), chr('q')}));
  }
}

TEST(DecoderPaste, CapCuttingACharacterLeavesValidText) {
  const std::string content = std::string(kMaxPasteBytes - 1, 'a') + "\xc3\xa9";
  Decoder decoder;
  const Events events = decoder.feed(ESC + "[200~" + content + ESC + "[201~", T0);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<Paste>(events[0]).text, std::string(kMaxPasteBytes - 1, 'a') + "\xef\xbf\xbd");
}

struct ParamsCase {
  std::string bytes;
  std::vector<std::uint16_t> numbers;
};

TEST(ParseParams, KeepsEveryPieceThatReadsAndSkipsTheRest) {
  const std::vector<ParamsCase> cases = {
      {"", {}},         {"0;10;5", {0, 10, 5}},    {";;", {}},
      {"1;;2", {1, 2}}, {"+7;-7;+;x;007", {7, 7}}, {"65535;65536", {65535}},
      {"1 ;2", {2}},    {"\xc3\xa9;3", {3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(parse_params(
                  std::span(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size())),
              c.numbers);
  }
}

}  // namespace
}  // namespace tui::input
