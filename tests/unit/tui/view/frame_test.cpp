#include <gtest/gtest.h>

#include "tui/palette/palette.h"
#include "unit/tui/view/frames.h"

namespace tui::view {
namespace {

using app::App;
using canvas::Rgb;
using namespace testing;

TEST(Frame, TooSmallTerminalsShowOnlyTheSizeNotice) {
  struct Case {
    std::uint16_t width, height;
    std::string notice_row;
  };
  const Case cases[] = {
      {39, 40, "   Make the terminal at least 40×12"},
      {80, 11, std::string(24, ' ') + "Make the terminal at least 40×12"},
      // Wider than the terminal: from column 0, clipped.
      {20, 5, "Make the terminal at"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    App app = app::testing::ready_app(app::testing::numbered_chats(1, 3));
    app.help_opened_at = kT0 + 3s;
    const canvas::Buffer frame = frame_of(app, c.width, c.height);
    std::string expected;
    for (int y = 0; y < c.height; ++y) expected += (y == c.height / 2 ? c.notice_row : "") + "\n";
    EXPECT_SCREEN(frame, expected);
    const auto column = static_cast<std::uint16_t>(c.notice_row.find('M'));
    EXPECT_EQ(fg_at(frame, column, c.height / 2), palette::kSecondary);
    for (const canvas::Cell& cell : frame.cells()) EXPECT_EQ(cell.bg, palette::kScreen);
    EXPECT_TRUE(app.row_hits.empty());
    EXPECT_EQ(app.list_rect, canvas::Rect{});
  }
}

}  // namespace
}  // namespace tui::view
