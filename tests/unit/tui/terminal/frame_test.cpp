// The bytes of single frames: full repaints, minimal differences, cursor and
// style economy, and the exact SGR forms.

#include "tui/terminal/frame.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tui/canvas/canvas.h"

namespace tui::terminal {
namespace {

using canvas::Buffer;
using canvas::Rgb;

const Rgb kText{240, 244, 247};
const Rgb kBackground{14, 22, 33};
const Rgb kAccent{255, 0, 0};

const std::string kBegin = "\x1b[?2026h";
const std::string kEnd = "\x1b[0m\x1b[?2026l";
const std::string kClear = "\x1b[0m\x1b[H\x1b[2J";
const std::string kPlainStyle256 = "\x1b[0;38;5;255;48;5;234m";

std::string encode(const Buffer* previous, const Buffer& frame,
                   ColorMode mode = ColorMode::Ansi256) {
  std::string out;
  if (previous == nullptr) {
    encode_frame(nullptr, frame, mode, out);
  } else {
    FrameSnapshot snapshot;
    snapshot.assign(*previous);
    encode_frame(&snapshot, frame, mode, out);
  }
  return out;
}

void set(Buffer& buffer, std::uint16_t x, std::uint16_t y, std::string symbol,
         std::uint8_t width = 1) {
  canvas::Cell& cell = *buffer.cell(x, y);
  cell.symbol = std::move(symbol);
  cell.width = width;
  if (width == 2) {
    canvas::Cell& right = *buffer.cell(static_cast<std::uint16_t>(x + 1), y);
    right.symbol.clear();
    right.width = 0;
    right.fg = cell.fg;
    right.bg = cell.bg;
  }
}

TEST(EncodeFrame, FirstFrameIsAFullRepaintOfEveryCell) {
  Buffer frame(3, 2, kText, kBackground);
  set(frame, 0, 0, "a");
  EXPECT_EQ(encode(nullptr, frame),
            kBegin + kClear + "\x1b[1;1H" + kPlainStyle256 + "a  " + "\x1b[2;1H   " + kEnd);
}

TEST(EncodeFrame, FrameOfAnotherSizeIsAFullRepaint) {
  const Buffer previous(3, 2, kText, kBackground);
  const Buffer frame(2, 2, kText, kBackground);
  EXPECT_EQ(encode(&previous, frame).substr(0, kBegin.size() + kClear.size()), kBegin + kClear);
}

TEST(EncodeFrame, UnchangedFrameSendsOnlyTheBracket) {
  Buffer frame(4, 3, kText, kBackground);
  set(frame, 1, 1, "中", 2);
  const Buffer previous = frame;
  EXPECT_EQ(encode(&previous, frame), kBegin + kEnd);
}

TEST(EncodeFrame, OneChangedCellSendsOneMoveOneStyleAndTheSymbol) {
  const Buffer previous(10, 3, kText, kBackground);
  Buffer frame = previous;
  set(frame, 4, 1, "x");
  EXPECT_EQ(encode(&previous, frame), kBegin + "\x1b[2;5H" + kPlainStyle256 + "x" + kEnd);
}

TEST(EncodeFrame, NeighbouringAsciiChangesShareTheMoveAndTheStyle) {
  const Buffer previous(10, 1, kText, kBackground);
  Buffer frame = previous;
  set(frame, 2, 0, "a");
  set(frame, 3, 0, "b");
  set(frame, 5, 0, "c");
  EXPECT_EQ(encode(&previous, frame),
            kBegin + "\x1b[1;3H" + kPlainStyle256 + "ab" + "\x1b[1;6Hc" + kEnd);
}

TEST(EncodeFrame, CellAfterASymbolOfUncertainWidthGetsItsOwnMove) {
  const Buffer previous(10, 1, kText, kBackground);
  Buffer frame = previous;
  set(frame, 0, 0, "😀", 2);
  set(frame, 2, 0, "a");
  set(frame, 3, 0, "e\xcc\x81");  // e and a combining accent: two characters
  set(frame, 4, 0, "b");
  set(frame, 5, 0, "ж");  // Cyrillic: one column everywhere
  set(frame, 6, 0, "c");
  EXPECT_EQ(encode(&previous, frame), kBegin + "\x1b[1;1H" + kPlainStyle256 + "😀" +
                                          "\x1b[1;3Hae\xcc\x81" + "\x1b[1;5Hbжc" + kEnd);
}

TEST(EncodeFrame, WideCharacterIsSentAgainWhenOnlyItsRightHalfChanged) {
  Buffer previous(4, 1, kText, kBackground);
  set(previous, 1, 0, "中", 2);
  Buffer frame = previous;
  frame.cell(2, 0)->bg = kAccent;
  EXPECT_EQ(encode(&previous, frame), kBegin + "\x1b[1;2H" + kPlainStyle256 + "中" + kEnd);
}

TEST(EncodeFrame, WideCharacterInTheLastColumnIsNotComparedWithAnythingToItsRight) {
  Buffer previous(3, 2, kText, kBackground);
  // A wide symbol that reached the last column, stored with width 2 and no
  // right half in this row.
  previous.cell(2, 0)->symbol = "中";
  previous.cell(2, 0)->width = 2;
  Buffer frame = previous;
  frame.cell(0, 1)->bg = kAccent;
  EXPECT_EQ(encode(&previous, frame), kBegin + "\x1b[2;1H" + "\x1b[0;38;5;255;48;5;196m " + kEnd);
}

TEST(EncodeFrame, StyleIsSentOnlyWhenItChanges) {
  const Buffer previous(4, 1, kText, kBackground);
  Buffer frame = previous;
  for (std::uint16_t x = 0; x < 4; ++x) set(frame, x, 0, "x");
  frame.cell(1, 0)->flags = canvas::kBoldFlag;
  frame.cell(2, 0)->flags = canvas::kBoldFlag;
  EXPECT_EQ(encode(&previous, frame), kBegin + "\x1b[1;1H" + kPlainStyle256 + "x" +
                                          "\x1b[0;1;38;5;255;48;5;234mxx" + kPlainStyle256 + "x" +
                                          kEnd);
}

TEST(EncodeFrame, BoldAndUnderlineInBothColourModes) {
  const Buffer previous(1, 1, kText, kBackground);
  Buffer frame = previous;
  frame.cell(0, 0)->flags = canvas::kBoldFlag | canvas::kUnderlineFlag;
  EXPECT_EQ(encode(&previous, frame, ColorMode::Ansi256),
            kBegin + "\x1b[1;1H\x1b[0;1;4;38;5;255;48;5;234m " + kEnd);
  EXPECT_EQ(encode(&previous, frame, ColorMode::TrueColor),
            kBegin + "\x1b[1;1H\x1b[0;1;4;38;2;240;244;247;48;2;14;22;33m " + kEnd);
}

TEST(EncodeFrame, AnyHighByteOfTheFlagsIsUnderlineAndOtherLowBitsAreNotBold) {
  const Buffer previous(1, 1, kText, kBackground);
  Buffer frame = previous;
  frame.cell(0, 0)->flags = 0x8002;
  EXPECT_EQ(encode(&previous, frame), kBegin + "\x1b[1;1H\x1b[0;4;38;5;255;48;5;234m " + kEnd);
}

TEST(EncodeFrame, CursorIsMovedAfterTheLastColumn) {
  const Buffer previous(2, 2, kText, kBackground);
  Buffer frame = previous;
  set(frame, 1, 0, "a");
  set(frame, 0, 1, "b");
  EXPECT_EQ(encode(&previous, frame), kBegin + "\x1b[1;2H" + kPlainStyle256 + "a\x1b[2;1Hb" + kEnd);
}

TEST(EncodeFrame, EmptySymbolIsSentAsASpace) {
  const Buffer previous(2, 1, kText, kBackground);
  Buffer frame = previous;
  frame.cell(0, 0)->symbol.clear();
  frame.cell(0, 0)->bg = kAccent;
  EXPECT_EQ(encode(&previous, frame), kBegin + "\x1b[1;1H\x1b[0;38;5;255;48;5;196m " + kEnd);
}

// Frames drawn through the buffer's own operations carry the keys of their
// cells, and unchanged rows are settled by the keys alone; cells with long
// symbols share one key and are compared whole.
TEST(EncodeFrame, LongSymbolReplacedByAnotherInTheSameStyleIsSent) {
  Buffer previous(6, 2, kText, kBackground);
  previous.set_cell(1, 1, "👨\u200d👩\u200d👧", 2, {});
  Buffer frame = previous;
  frame.set_cell(1, 1, "🇺🇦", 2, {});
  ASSERT_TRUE(frame.row_keys_current(1));
  EXPECT_EQ(encode(&previous, previous), kBegin + kEnd);
  EXPECT_EQ(encode(&previous, frame), kBegin + "\x1b[2;2H" + kPlainStyle256 + "🇺🇦" + kEnd);
}

// Whether a frame's keys are up to date or a cell was changed behind them
// decides only how the differences are found, never which.
TEST(EncodeFrame, CellsChangedBehindTheKeysGiveTheSameBytes) {
  const std::string pieces[] = {"ab", "中", "é", "👨\u200d👩\u200d👧", "🇺🇦", " "};
  const Rgb colours[] = {kText, kBackground, kAccent};
  std::mt19937 random(3);
  const auto below = [&random](unsigned n) { return static_cast<std::uint16_t>(random() % n); };
  const auto scribble = [&](Buffer& buffer, int writes) {
    for (int i = 0; i < writes; ++i) {
      const canvas::Style style{colours[below(3)], colours[below(3)], below(2) == 0, false};
      buffer.put_str(below(8), below(3), pieces[below(6)] + pieces[below(6)], below(6), style);
    }
  };
  for (int round = 0; round < 200; ++round) {
    Buffer previous(8, 3, kText, kBackground);
    scribble(previous, 12);
    Buffer frame = previous;
    scribble(frame, below(4));
    Buffer stale = frame;
    const std::uint16_t y = below(3);
    stale.cell(0, y);  // handed out for changing, though left as it is
    ASSERT_TRUE(frame.row_keys_current(y));
    ASSERT_FALSE(stale.row_keys_current(y));
    ASSERT_EQ(encode(&previous, stale), encode(&previous, frame)) << "round " << round;
  }
}

TEST(AdvancesPredictably, SingleCharactersOfTheCommonScriptsOnly) {
  for (const std::string symbol :
       {"", " ", "~", "é", "ʼ", "Ω", "ж", "—", "…", "‰", "→", "─", "█", "⠿"}) {
    EXPECT_TRUE(advances_predictably(symbol)) << symbol;
  }
  for (const std::string symbol : {"\x7f", "\xc2\x85", "\xcc\x81", "ab", "e\xcc\x81", "ℕ", "中",
                                   "😀", "\xe2\x80\x8b", "\xff"}) {
    EXPECT_FALSE(advances_predictably(symbol)) << symbol;
  }
}

}  // namespace
}  // namespace tui::terminal
