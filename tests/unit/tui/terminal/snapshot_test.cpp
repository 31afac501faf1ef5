// The packed copy of the previous frame must tell every difference a whole
// cell comparison tells, whichever way the cell was packed.

#include "tui/terminal/snapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tui::terminal {
namespace {

using canvas::Buffer;
using canvas::Cell;

struct Change {
  const char* name;
  std::function<void(Cell&)> apply;
};

TEST(FrameSnapshot, SeesEveryChangeOfEveryKindOfCell) {
  const std::vector<std::string> symbols = {" ",
                                            "a",
                                            "",
                                            std::string("a\0", 2),
                                            "é",
                                            "1234567",
                                            "😀",
                                            "中é",
                                            "ééé",
                                            "é中é",
                                            "12345678",
                                            "中",
                                            "👨\u200d👩\u200d👧",
                                            std::string(32, 'x')};
  const std::vector<Change> changes = {
      {"last byte of the symbol",
       [](Cell& c) {
         if (!c.symbol.empty()) c.symbol.back() ^= 1;
       }},
      {"symbol one byte longer", [](Cell& c) { c.symbol += 'y'; }},
      {"width", [](Cell& c) { c.width = c.width == 1 ? 2 : 1; }},
      {"large width", [](Cell& c) { c.width = 200; }},
      {"bold", [](Cell& c) { c.flags ^= canvas::kBoldFlag; }},
      {"other bit of the high byte", [](Cell& c) { c.flags ^= 0x8000; }},
      {"foreground red", [](Cell& c) { c.fg.r ^= 1; }},
      {"foreground blue", [](Cell& c) { c.fg.b ^= 0x80; }},
      {"background green", [](Cell& c) { c.bg.g ^= 1; }},
      {"background blue", [](Cell& c) { c.bg.b ^= 0x80; }},
  };
  for (const std::string& symbol : symbols) {
    Buffer frame(2, 1, {1, 2, 3}, {4, 5, 6});
    frame.cell(1, 0)->symbol = symbol;
    FrameSnapshot snapshot;
    snapshot.assign(frame);
    ASSERT_TRUE(snapshot.same(0, *frame.cell(0, 0)));
    ASSERT_TRUE(snapshot.same(1, *frame.cell(1, 0))) << symbol;
    for (const Change& change : changes) {
      Cell changed = *frame.cell(1, 0);
      change.apply(changed);
      if (changed == *frame.cell(1, 0)) continue;
      EXPECT_FALSE(snapshot.same(1, changed)) << change.name << " of \"" << symbol << "\"";
    }
  }
}

TEST(FrameSnapshot, ReusedForAnotherFrameForgetsTheOldOne) {
  Buffer first(3, 1, {1, 2, 3}, {4, 5, 6});
  first.cell(0, 0)->symbol = std::string(20, 'a');
  FrameSnapshot snapshot;
  snapshot.assign(first);
  Buffer second(2, 2, {1, 2, 3}, {4, 5, 6});
  second.cell(1, 1)->symbol = std::string(20, 'b');
  snapshot.assign(second);
  EXPECT_EQ(snapshot.width(), 2);
  EXPECT_EQ(snapshot.height(), 2);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(snapshot.same(i, second.cells()[i])) << i;
  }
  EXPECT_FALSE(snapshot.same(3, first.cells()[0]));
}

}  // namespace
}  // namespace tui::terminal
