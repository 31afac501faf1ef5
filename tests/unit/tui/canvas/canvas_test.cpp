#include "tui/canvas/canvas.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "unit/tui/utf8_check.h"

namespace tui::canvas {
namespace {

constexpr Rgb kFg{240, 244, 247};
constexpr Rgb kBg{14, 22, 33};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
const std::string kWide = "\u4E2D";
const std::string kOtherWide = "\u6587";

// The symbols of a row joined, with "|" for a right half, so a wide character
// reads as "中|".
std::string row_text(const Buffer& buffer, uint16_t y) {
  std::string text;
  for (const Cell& cell : buffer.row(y)) text += cell.width == 0 ? "|" : cell.symbol;
  return text;
}

std::string row_widths(const Buffer& buffer, uint16_t y) {
  std::string widths;
  for (const Cell& cell : buffer.row(y)) widths += static_cast<char>('0' + cell.width);
  return widths;
}

void expect_pairs_intact(const Buffer& buffer) {
  for (uint16_t y = 0; y < buffer.height(); ++y) {
    const auto row = buffer.row(y);
    for (size_t x = 0; x < row.size(); ++x) {
      if (row[x].width == 2) {
        ASSERT_LT(x + 1, row.size()) << "wide cell in the last column, row " << y;
        ASSERT_EQ(row[x + 1].width, 0) << "row " << y << " column " << x;
        ASSERT_EQ(row[x + 1].symbol, "");
      }
      if (row[x].width == 0) {
        ASSERT_GT(x, 0u) << "right half in the first column, row " << y;
        ASSERT_EQ(row[x - 1].width, 2) << "row " << y << " column " << x;
      }
    }
  }
}

TEST(Rgb, PacksRedInTheLowestByte) {
  EXPECT_EQ((Rgb{0x0E, 0x16, 0x21}.packed()), 0x21160Eu);
  EXPECT_EQ(Rgb::from_packed(0x21160E), (Rgb{0x0E, 0x16, 0x21}));
}

TEST(Buffer, StartsBlank) {
  const Buffer buffer(3, 2, kFg, kBg);
  ASSERT_EQ(buffer.cells().size(), 6u);
  EXPECT_EQ(buffer.fg(), kFg);
  for (const Cell& cell : buffer.cells()) EXPECT_EQ(cell, (Cell{" ", 1, 0, kFg, kBg}));
  EXPECT_EQ(buffer.cell(3, 0), nullptr);
  EXPECT_EQ(buffer.cell(0, 2), nullptr);
  EXPECT_EQ(buffer.cell(2, 1), &buffer.cells()[5]);
}

TEST(Buffer, ResetBlanksAndResizes) {
  Buffer buffer(4, 2, kFg, kBg);
  buffer.put_str(0, 0, "ab" + kWide, 10, Style{.fg = kRed, .bg = kBlue, .bold = true});
  buffer.reset(2, 1, kRed, kBlue);
  EXPECT_EQ(buffer.width(), 2);
  EXPECT_EQ(buffer.height(), 1);
  EXPECT_EQ(buffer.fg(), kRed);
  ASSERT_EQ(buffer.cells().size(), 2u);
  for (const Cell& cell : buffer.cells()) EXPECT_EQ(cell, (Cell{" ", 1, 0, kRed, kBlue}));

  buffer.reset(3, 3, kFg, kBg);
  ASSERT_EQ(buffer.cells().size(), 9u);
  for (const Cell& cell : buffer.cells()) EXPECT_EQ(cell, (Cell{" ", 1, 0, kFg, kBg}));
}

TEST(PutStr, ClipsToMaxWidthAndTheRightEdge) {
  Buffer buffer(6, 2, kFg, kBg);
  EXPECT_EQ(buffer.put_str(1, 0, "hello", 3, {}), 3);
  EXPECT_EQ(row_text(buffer, 0), " hel  ");
  EXPECT_EQ(buffer.put_str(5, 1, "ab", 100, {}), 1);
  EXPECT_EQ(row_text(buffer, 1), "     a");
  EXPECT_EQ(buffer.put_str(0, 2, "ab", 100, {}), 0);
  EXPECT_EQ(buffer.put_str(0, 1, "ab", 0, {}), 0);
  EXPECT_EQ(buffer.put_str(6, 1, "ab", 100, {}), 0);
  EXPECT_EQ(buffer.put_str(65535, 1, "ab", 65535, {}), 0);
  EXPECT_EQ(row_text(buffer, 1), "     a");
}

TEST(PutStr, PlacesWideCharactersAtTheEdge) {
  Buffer buffer(4, 1, kFg, kBg);
  const Style style{.fg = kRed, .bg = kBlue, .underline = true};
  EXPECT_EQ(buffer.put_str(2, 0, kWide, 10, style), 2);
  EXPECT_EQ(row_text(buffer, 0), "  " + kWide + "|");
  EXPECT_EQ(row_widths(buffer, 0), "1120");
  EXPECT_EQ(*buffer.cell(3, 0), (Cell{"", 0, 0, kRed, kBlue}));

  // One column left: a styled space instead.
  buffer.reset(4, 1, kFg, kBg);
  EXPECT_EQ(buffer.put_str(3, 0, kWide, 10, style), 1);
  EXPECT_EQ(*buffer.cell(3, 0), (Cell{" ", 1, kUnderlineFlag, kRed, kBlue}));

  // The same when max_width leaves one column.
  buffer.reset(4, 1, kFg, kBg);
  EXPECT_EQ(buffer.put_str(0, 0, "a" + kWide + "b", 2, style), 2);
  EXPECT_EQ(row_text(buffer, 0), "a   ");
  EXPECT_EQ(buffer.cell(1, 0)->bg, kBlue);
  EXPECT_EQ(buffer.cell(2, 0)->bg, kBg);
}

TEST(PutStr, DrawsClustersAndSkipsZeroWidthOnes) {
  Buffer buffer(8, 1, kFg, kBg);
  EXPECT_EQ(buffer.put_str(0, 0, "\u0301\x1b[1me\u0301\U0001F1FA\U0001F1E6", 8, {}), 6);
  EXPECT_EQ(row_text(buffer, 0), "[1me\u0301\U0001F1FA\U0001F1E6|  ");
}

// A byte that is not UTF-8 (0x9B is a C1 control to some terminals) must not
// reach the screen.
TEST(PutStr, RepairsInvalidUtf8) {
  Buffer buffer(4, 1, kFg, kBg);
  EXPECT_EQ(buffer.put_str(0, 0,
                           "a\x9B"
                           "b\xE2\x82",
                           4, {}),
            4);
  EXPECT_EQ(row_text(buffer, 0), "a\uFFFDb\uFFFD");
  buffer.set_cell(0, 0, "\xFF", 1, {});
  EXPECT_EQ(buffer.cell(0, 0)->symbol, "\uFFFD");
}

TEST(PutStr, StyleWithoutBackgroundKeepsTheCellBackground) {
  Buffer buffer(4, 1, kFg, kBg);
  buffer.fill_rect(Rect{0, 0, 4, 1}, kBlue);
  buffer.put_str(0, 0, "ab", 4, Style{.bold = true});
  EXPECT_EQ(*buffer.cell(0, 0), (Cell{"a", 1, kBoldFlag, kFg, kBlue}));
  buffer.put_str(1, 0, "c", 4, Style{.fg = kRed, .bg = kBg, .bold = true, .underline = true});
  EXPECT_EQ(*buffer.cell(1, 0), (Cell{"c", 1, kBoldFlag | kUnderlineFlag, kRed, kBg}));
}

struct RepairCase {
  const char* name;
  uint16_t x;
  std::string symbol;
  uint8_t width;
  std::string row;
  std::string widths;
};

// Before each case the row is "中|文|  ": two wide characters, then blanks.
TEST(SetCell, RepairsHalfOverwrittenWideCharacters) {
  const RepairCase cases[] = {
      {"narrow onto a right half", 1, "x", 1, " x" + kOtherWide + "|  ", "112011"},
      {"narrow onto a left half", 2, "x", 1, kWide + "|x   ", "201111"},
      {"wide onto a left half", 2, "\U0001F600", 2, kWide + "|\U0001F600|  ", "202011"},
      {"wide onto a right half", 1, "\U0001F600", 2, " \U0001F600|   ", "120111"},
      {"wide over the next left half", 3, "\U0001F600", 2, kWide + "| \U0001F600| ", "201201"},
      {"wide in the last column", 5, "\U0001F600", 2, kWide + "|" + kOtherWide + "| \U0001F600",
       "202011"},
  };
  for (const RepairCase& c : cases) {
    Buffer buffer(6, 1, kFg, kBg);
    buffer.put_str(0, 0, kWide + kOtherWide, 6, {});
    buffer.set_cell(c.x, 0, c.symbol, c.width, Style{.bg = kRed});
    EXPECT_EQ(row_text(buffer, 0), c.row) << c.name;
    EXPECT_EQ(row_widths(buffer, 0), c.widths) << c.name;
    expect_pairs_intact(buffer);
  }
}

TEST(SetCell, BlankedHalvesKeepTheirColours) {
  Buffer buffer(4, 1, kFg, kBg);
  buffer.put_str(0, 0, kWide, 4, Style{.fg = kRed, .bg = kBlue, .bold = true});
  buffer.set_cell(1, 0, "x", 1, {});
  EXPECT_EQ(*buffer.cell(0, 0), (Cell{" ", 1, 0, kRed, kBlue}));
  buffer.put_str(0, 0, kWide, 4, Style{.fg = kRed, .bg = kBlue, .bold = true});
  buffer.set_cell(0, 0, "y", 1, Style{.fg = kFg});
  EXPECT_EQ(*buffer.cell(1, 0), (Cell{" ", 1, 0, kRed, kBlue}));
}

TEST(SetCell, CutsLongSymbolsOnACharacterBoundary) {
  Buffer buffer(2, 1, kFg, kBg);
  std::string symbol = "e";
  for (int i = 0; i < 20; ++i) symbol += "\u0301";  // 41 bytes
  buffer.set_cell(0, 0, symbol, 1, {});
  EXPECT_EQ(buffer.cell(0, 0)->symbol, symbol.substr(0, 31));

  EXPECT_EQ(buffer.put_str(1, 0, symbol, 1, {}), 1);
  EXPECT_EQ(buffer.cell(1, 0)->symbol, symbol.substr(0, 31));

  std::string exact(kMaxSymbolBytes, 'a');
  buffer.set_cell(0, 0, exact + "b", 1, {});
  EXPECT_EQ(buffer.cell(0, 0)->symbol, exact);
}

// Text writing alone never leaves a wide character half drawn, whatever it
// writes over.
TEST(PutStr, KeepsWideCharactersPairedUnderRandomWrites) {
  const std::string pieces[] = {
      "a", "b", kWide, kOtherWide, "\U0001F600", "e\u0301", "\u0301", "\U0001F1FA\U0001F1E6", " "};
  std::mt19937 random(11);
  Buffer buffer(9, 3, kFg, kBg);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 5);
    for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
    buffer.put_str(static_cast<uint16_t>(random() % 11), static_cast<uint16_t>(random() % 4), text,
                   static_cast<uint16_t>(random() % 8), {});
    expect_pairs_intact(buffer);
    if (HasFatalFailure()) return;
  }
}

TEST(FillRect, BlanksCellsInsideTheBufferOnly) {
  Buffer buffer(4, 3, kFg, kBg);
  buffer.put_str(0, 1, "abcd", 4, Style{.fg = kRed, .bold = true});
  buffer.fill_rect(Rect{2, 1, 60000, 60000}, kBlue);
  EXPECT_EQ(row_text(buffer, 1), "ab  ");
  EXPECT_EQ(*buffer.cell(3, 2), (Cell{" ", 1, 0, kFg, kBlue}));
  EXPECT_EQ(buffer.cell(1, 1)->fg, kRed);
  EXPECT_EQ(buffer.cell(1, 2)->bg, kBg);
  EXPECT_EQ(buffer.cell(3, 0)->bg, kBg);

  const Buffer before = buffer;
  buffer.fill_rect(Rect{0, 0, 0, 3}, kRed);
  buffer.fill_rect(Rect{0, 0, 4, 0}, kRed);
  buffer.fill_rect(Rect{4, 0, 3, 3}, kRed);
  buffer.fill_rect(Rect{65535, 65535, 65535, 65535}, kRed);
  EXPECT_EQ(buffer.cells(), before.cells());
}

TEST(FillRect, CuttingAWideCharacterLeavesItsOtherHalf) {
  Buffer buffer(4, 1, kFg, kBg);
  buffer.put_str(0, 0, kWide, 4, {});
  buffer.fill_rect(Rect{1, 0, 1, 1}, kBlue);
  EXPECT_EQ(buffer.cell(0, 0)->width, 2);
  EXPECT_EQ(buffer.cell(0, 0)->symbol, kWide);
  EXPECT_EQ(*buffer.cell(1, 0), (Cell{" ", 1, 0, kFg, kBlue}));
}

TEST(FadeRect, MovesColoursTowardsTheTarget) {
  Buffer buffer(3, 1, Rgb{0, 100, 255}, Rgb{0, 0, 0});
  buffer.put_str(0, 0, "ab", 3, Style{.bold = true});
  const Buffer before = buffer;

  buffer.fade_rect(Rect{0, 0, 3, 1}, Rgb{255, 255, 255}, 1.0f);
  buffer.fade_rect(Rect{0, 0, 3, 1}, Rgb{255, 255, 255}, 1.5f);
  EXPECT_EQ(buffer.cells(), before.cells());

  buffer.fade_rect(Rect{1, 0, 5, 5}, Rgb{255, 255, 255}, 0.5f);
  EXPECT_EQ(*buffer.cell(0, 0), before.cells()[0]);
  EXPECT_EQ(buffer.cell(1, 0)->fg, (Rgb{128, 178, 255}));  // 127.5 and 177.5 round up
  EXPECT_EQ(buffer.cell(1, 0)->bg, (Rgb{128, 128, 128}));
  EXPECT_EQ(buffer.cell(1, 0)->symbol, "b");
  EXPECT_EQ(buffer.cell(1, 0)->flags, kBoldFlag);

  for (const float amount : {0.0f, -3.0f}) {
    Buffer faded = before;
    faded.fade_rect(Rect{0, 0, 3, 1}, kRed, amount);
    for (const Cell& cell : faded.cells()) {
      EXPECT_EQ(cell.fg, kRed);
      EXPECT_EQ(cell.bg, kRed);
    }
    EXPECT_EQ(row_text(faded, 0), "ab ");
  }

  Buffer untouched = before;
  untouched.fade_rect(Rect{0, 0, 0, 1}, kRed, 0.0f);
  untouched.fade_rect(Rect{3, 0, 2, 1}, kRed, 0.0f);
  EXPECT_EQ(untouched.cells(), before.cells());
}

struct LerpCase {
  Rgb from;
  Rgb to;
  float t;
  Rgb expected;
};

TEST(LerpRgb, InterpolatesAndClamps) {
  const Rgb black{0, 0, 0}, white{255, 255, 255};
  const LerpCase cases[] = {
      {black, white, 0.0f, black},
      {black, white, 1.0f, white},
      {black, white, -0.5f, black},
      {black, white, 7.0f, white},
      {black, white, 0.5f, Rgb{128, 128, 128}},
      {white, black, 0.5f, Rgb{128, 128, 128}},
      {Rgb{10, 20, 30}, Rgb{20, 0, 31}, 0.25f, Rgb{13, 15, 30}},
      {Rgb{14, 22, 33}, Rgb{240, 244, 247}, 0.1f, Rgb{37, 44, 54}},
  };
  for (const LerpCase& c : cases) {
    const Rgb got = lerp_rgb(c.from, c.to, c.t);
    EXPECT_EQ(got, c.expected) << "t " << c.t << " gives " << int{got.r} << "," << int{got.g} << ","
                               << int{got.b};
  }
}

// The keys a buffer keeps must be those of its cells after every drawing
// operation, or a new frame would be compared by keys that lie.
void expect_keys_follow_cells(const Buffer& buffer) {
  for (uint16_t y = 0; y < buffer.height(); ++y) ASSERT_TRUE(buffer.row_keys_current(y));
  ASSERT_EQ(buffer.keys().size(), buffer.cells().size());
  for (size_t i = 0; i < buffer.cells().size(); ++i) {
    ASSERT_EQ(buffer.keys()[i], cell_key(buffer.cells()[i])) << "cell " << i;
  }
}

TEST(BufferKeys, FollowEveryDrawingOperation) {
  const std::string pieces[] = {"a",
                                "\u0436",
                                kWide,
                                kOtherWide,
                                "\U0001F600",
                                "e\u0301",
                                "\U0001F1FA\U0001F1E6",
                                "\U0001F468\u200D\U0001F469\u200D\U0001F467",
                                " "};
  const Rgb colours[] = {kFg, kBg, kRed, kBlue};
  std::mt19937 random(5);
  const auto below = [&random](unsigned n) { return static_cast<uint16_t>(random() % n); };
  Buffer buffer(9, 3, kFg, kBg);
  for (int round = 0; round < 3000; ++round) {
    const uint16_t x = below(11);
    const uint16_t y = below(4);
    const Rgb colour = colours[below(4)];
    const Style style{colours[below(4)], below(2) ? std::optional<Rgb>(colour) : std::nullopt,
                      below(2) == 0, below(3) == 0};
    const Rect rect{x, y, below(5), below(3)};
    switch (below(5)) {
      case 0:
        buffer.put_str(x, y, pieces[below(9)] + pieces[below(9)], below(8), style);
        break;
      case 1:
        buffer.set_cell(x, y, pieces[below(9)], static_cast<uint8_t>(1 + below(2)), style);
        break;
      case 2:
        buffer.fill_rect(rect, colour);
        break;
      case 3:
        buffer.fade_rect(rect, colour, 0.4f * below(3));
        break;
      default:
        if (below(20) == 0) buffer.reset(1 + below(9), 1 + below(3), colour, colours[below(4)]);
    }
    expect_keys_follow_cells(buffer);
    if (HasFatalFailure()) return;
  }
}

TEST(BufferKeys, CellHandedOutForChangingMakesItsRowStaleUntilReset) {
  Buffer buffer(3, 3, kFg, kBg);
  buffer.put_str(0, 0, "ab", 3, {});
  EXPECT_EQ(buffer.cell(3, 0), nullptr);
  EXPECT_EQ(buffer.cell(0, 3), nullptr);
  buffer.cell(1, 1)->fg = kRed;
  buffer.put_str(0, 1, "c", 3, {});
  EXPECT_TRUE(buffer.row_keys_current(0));
  EXPECT_FALSE(buffer.row_keys_current(1));
  EXPECT_TRUE(buffer.row_keys_current(2));
  buffer.reset(3, 3, kFg, kBg);
  expect_keys_follow_cells(buffer);
}

}  // namespace
}  // namespace tui::canvas
