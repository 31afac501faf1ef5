#include "tui/splash/splash.h"

#include <gtest/gtest.h>

#include "tui/palette/palette.h"
#include "unit/tui/view/frames.h"

namespace tui::splash {
namespace {

using app::App;
using canvas::Buffer;
using canvas::Rect;
using canvas::Rgb;
using namespace view::testing;

constexpr Rgb kGradientEnd{0x08, 0x0D, 0x14};

Buffer splash_of(const App& app, std::uint16_t width, std::uint16_t height, anim::Instant now) {
  Buffer buffer(width, height, view::kForeground, view::kBackground);
  draw(app, buffer, Rect{0, 0, width, height}, now);
  return buffer;
}

App on_screen(app::Screen screen) {
  App app(kT0, true);
  app.screen = std::move(screen);
  return app;
}

TEST(Splash, Loading) {
  const App app = on_screen(app::Screen::loading());
  const Buffer frame = splash_of(app, 80, 24, kT0 + 3s);
  EXPECT_SCREEN(frame, golden(R"(



      · ···➤

                ▀   ▀ ▀▀▀▀▀ ▀▄  ▀ ▀▀▀▀▀ ▄▀▀▀▄ ▀▀▀▀▄ ▄▀▀▀▄ ▀  ▄▀
                ▀▄ ▄▀   ▀   ▀ ▀▄▀   ▀   ▀   ▀ ▀▀▀▀  ▀▀▀▀▀ ▀▀▀▄
                  ▀   ▀▀▀▀▀ ▀   ▀   ▀    ▀▀▀  ▀   ▀ ▀   ▀ ▀   ▀

                           Telegram in your terminal


                           ⠧  Connecting to Telegram









                                     q quit

)"));
  // The gradient from the top row down.
  EXPECT_EQ(bg_at(frame, 0, 0), palette::kScreen);
  EXPECT_EQ(bg_at(frame, 0, 23), canvas::lerp_rgb(palette::kScreen, kGradientEnd, 0.9F * 23 / 24));
  // Tagline and spinner line have faded in, the hint is faint.
  EXPECT_EQ(fg_at(frame, 27, 9), palette::kSecondary);
  EXPECT_EQ(fg_at(frame, 27, 12), palette::kAccent);
  EXPECT_EQ(fg_at(frame, 37, 22), palette::kFaint);
  // The comet's head, bold, in the logo's blue.
  const Position head = find_text(frame, "➤");
  EXPECT_EQ(fg_at(frame, head.x, head.y), palette::kBrand);
  EXPECT_TRUE(frame.cell(head.x, head.y)->bold());
}

TEST(Splash, NotSignedIn) {
  const App app = on_screen(app::Screen::not_signed_in());
  const Buffer frame = splash_of(app, 80, 24, kT0 + 3s);
  EXPECT_SCREEN(frame, golden(R"(





                ▀   ▀ ▀▀▀▀▀ ▀▄  ▀ ▀▀▀▀▀ ▄▀▀▀▄ ▀▀▀▀▄ ▄▀▀▀▄ ▀  ▄▀
                ▀▄ ▄▀   ▀   ▀ ▀▄▀   ▀   ▀   ▀ ▀▀▀▀  ▀▀▀▀▀ ▀▀▀▄
                  ▀   ▀▀▀▀▀ ▀   ▀   ▀    ▀▀▀  ▀   ▀ ▀   ▀ ▀   ▀

                           Telegram in your terminal


     ╭───────────────────────────────────────────────────────────────────╮
     │  Not signed in                                                    │
     │                                                                   │
     │  Run vintorak login, then scan its QR code in Telegram: Settings  │
     │  → Devices → Link Desktop Device.                                 │
     │                                                                   │
     │  r check again · q quit                                           │
     ╰───────────────────────────────────────────────────────────────────╯




)"));
  const Position title = find_text(frame, "Not signed in");
  EXPECT_EQ(fg_at(frame, title.x, title.y), palette::kText);
  EXPECT_TRUE(frame.cell(title.x, title.y)->bold());
  EXPECT_EQ(bg_at(frame, title.x, title.y), palette::kPane);
  const Position hint = find_text(frame, "r check again");
  EXPECT_EQ(fg_at(frame, hint.x, hint.y), palette::kAccent);
  const Position body = find_text(frame, "Run vintorak");
  EXPECT_EQ(fg_at(frame, body.x, body.y), palette::kSecondary);
  EXPECT_EQ(fg_at(frame, body.x - 3, body.y), palette::kSeparator);
}

TEST(Splash, ErrorKeepsSixLinesOfALongError) {
  std::string error = "Cannot connect to Telegram:";
  for (int i = 0; i < 80; ++i) error += " word" + std::to_string(i);
  const App app = on_screen(app::Screen::failed(error + "\x1b[2J\n\u202e"));
  const Buffer frame = splash_of(app, 80, 30, kT0 + 3s);
  EXPECT_SCREEN(frame, golden(R"(








                ▀   ▀ ▀▀▀▀▀ ▀▄  ▀ ▀▀▀▀▀ ▄▀▀▀▄ ▀▀▀▀▄ ▄▀▀▀▄ ▀  ▄▀
                ▀▄ ▄▀   ▀   ▀ ▀▄▀   ▀   ▀   ▀ ▀▀▀▀  ▀▀▀▀▀ ▀▀▀▄
                  ▀   ▀▀▀▀▀ ▀   ▀   ▀    ▀▀▀  ▀   ▀ ▀   ▀ ▀   ▀

                           Telegram in your terminal


     ╭───────────────────────────────────────────────────────────────────╮
     │  Couldn't connect to Telegram                                     │
     │                                                                   │
     │  Cannot connect to Telegram: word0 word1 word2 word3 word4 word5  │
     │  word6 word7 word8 word9 word10 word11 word12 word13 word14       │
     │  word15 word16 word17 word18 word19 word20 word21 word22 word23   │
     │  word24 word25 word26 word27 word28 word29 word30 word31 word32   │
     │  word33 word34 word35 word36 word37 word38 word39 word40 word41   │
     │  word42 word43 word44 word45 word46 word47 word48 word49 word50   │
     │                                                                   │
     │  r retry · q quit                                                 │
     ╰───────────────────────────────────────────────────────────────────╯



)"));
  const Position title = find_text(frame, "Couldn't connect to Telegram");
  EXPECT_EQ(fg_at(frame, title.x, title.y), palette::kError);
}

TEST(Splash, LogoSizeFollowsTheArea) {
  struct Case {
    std::uint16_t width, height;
    std::uint16_t x, y;
    bool big;
  };
  const Case cases[] = {
      {80, 24, 16, 5, false},
      {112, 32, 9, 8, true},
      {111, 40, 32, 13, false},
      {200, 31, 76, 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // Not loading: no comet, a complete logo without shimmer.
    const App app = on_screen(app::Screen::not_signed_in());
    const Buffer frame = splash_of(app, c.width, c.height, kT0 + 5s);
    // V's top-left pixel is lit: the logo's first cell.
    const canvas::Cell* corner = frame.cell(c.x, c.y);
    EXPECT_EQ(corner->symbol, c.big ? "█" : "▀");
    EXPECT_EQ(frame.cell(c.x - 1, c.y)->symbol, " ");
    const auto right = static_cast<std::uint16_t>(c.x + (c.big ? 93 : 46));
    // K's top-right pixel is the last column.
    EXPECT_NE(frame.cell(right, c.y)->symbol, " ");
    EXPECT_EQ(frame.cell(right + 1, c.y)->symbol, " ");
    const auto tagline = static_cast<std::uint16_t>(c.y + (c.big ? 5 : 3) + 1);
    EXPECT_NE(row_text(frame, tagline).find("Telegram in your terminal"), std::string::npos);
  }
}

TEST(Splash, FirstFrame) {
  const App app = on_screen(app::Screen::loading());
  const Buffer frame = splash_of(app, 80, 24, kT0);
  // No logo column yet, texts in the background colour, the comet's head at
  // the left end of its path.
  for (std::uint16_t y = 5; y < 8; ++y) EXPECT_EQ(row_text(frame, y), "");
  EXPECT_EQ(fg_at(frame, 27, 9), palette::kScreen);
  EXPECT_EQ(fg_at(frame, 27, 12), palette::kScreen);
  EXPECT_EQ(frame.cell(6, 3)->symbol, "➤");
  EXPECT_EQ(row_text(frame, 12), std::string(27, ' ') + "⠋  Connecting to Telegram");
}

TEST(Splash, LoadingShowsHowLongItHasWaitedAfterFourSeconds) {
  App app = on_screen(app::Screen::loading());
  EXPECT_EQ(row_text(splash_of(app, 80, 24, kT0 + 3990ms), 12),
            std::string(27, ' ') + "⠏  Connecting to Telegram");
  EXPECT_EQ(row_text(splash_of(app, 80, 24, kT0 + 4s), 12),
            std::string(25, ' ') + "⠋  Connecting to Telegram · 4s");
  // A retry counts from its own start.
  app.loading_since = kT0 + 10s;
  EXPECT_EQ(row_text(splash_of(app, 80, 24, kT0 + 13s), 12),
            std::string(27, ' ') + "⠹  Connecting to Telegram");
  EXPECT_EQ(row_text(splash_of(app, 80, 24, kT0 + 15500ms), 12),
            std::string(25, ' ') + "⠸  Connecting to Telegram · 5s");
}

TEST(Splash, CometPointsLeftOfTheAreaAreSkipped) {
  const App app = on_screen(app::Screen::loading());
  // 40 columns: the logo starts at column 0, its path at column -10.
  const Buffer frame = splash_of(app, 40, 24, kT0 + 2800ms + 50ms);
  for (std::uint16_t y = 0; y < 24; ++y) {
    EXPECT_EQ(row_text(frame, y).find("➤"), std::string::npos) << y;
  }
}

TEST(Logo, FullyRevealedWithoutShimmerIsThePlainGradient) {
  Buffer buffer(47, 3, view::kForeground, view::kBackground);
  draw_logo(buffer, 0, 0, 1, false, 1.0F, 99.0F);
  // V's first column: pixels 0 to 2 lit, so rows 0 (both halves) and 1
  // (upper half) in the first stop, no white glow.
  EXPECT_EQ(fg_at(buffer, 0, 0), (Rgb{0x2A, 0xAB, 0xEE}));
  EXPECT_EQ(bg_at(buffer, 0, 0), (Rgb{0x2A, 0xAB, 0xEE}));
  EXPECT_EQ(buffer.cell(0, 1)->symbol, "▀");
  EXPECT_EQ(bg_at(buffer, 0, 1), view::kBackground);
  // Column 46 lies at 46 / 47 × 0.85 of the cycle: between the fourth stop
  // and the first.
  const float s = 4.0F * (46.0F / 47.0F * 0.85F);
  EXPECT_EQ(fg_at(buffer, 46, 0),
            canvas::lerp_rgb(Rgb{0x38, 0xD6, 0xDC}, Rgb{0x2A, 0xAB, 0xEE}, s - 3.0F));
  // Spacer columns stay empty.
  for (std::uint16_t y = 0; y < 3; ++y) EXPECT_EQ(buffer.cell(5, y)->symbol, " ");
}

TEST(Logo, RevealSweepsInWithAGlowingFront) {
  Buffer buffer(47, 3, view::kForeground, view::kBackground);
  // front = 0.5 × 53 - 3 = 23.5: columns 0 to 23 drawn, 21 to 23 glowing.
  draw_logo(buffer, 0, 0, 1, false, 0.5F, 0.0F);
  EXPECT_NE(row_text(buffer, 0, 18), "");
  EXPECT_EQ(row_text(buffer, 0, 24), "");
  // Column 18 (T's left end) rests; column 22 (T's right end) glows.
  EXPECT_EQ(buffer.cell(18, 0)->symbol, "▀");
  const Rgb rest = fg_at(buffer, 18, 0);
  Buffer complete(47, 3, view::kForeground, view::kBackground);
  draw_logo(complete, 0, 0, 1, false, 1.0F, 0.0F);
  EXPECT_EQ(rest, fg_at(complete, 18, 0));
  const float behind = 23.5F - 22.0F;
  EXPECT_EQ(fg_at(buffer, 22, 0), canvas::lerp_rgb(fg_at(complete, 22, 0), palette::kWhite,
                                                   0.85F * (1.0F - behind / 3.0F)));
}

TEST(Card, WrapWidthFollowsTheArea) {
  struct Case {
    std::uint16_t width;
    std::size_t wrap;
  };
  const Case cases[] = {{40, 32}, {18, 10}, {200, 64}};
  const std::string body(400, 'x');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Buffer buffer(c.width, 20, view::kForeground, view::kBackground);
    draw_card(buffer, Rect{0, 0, c.width, 20}, 2, "T", palette::kText, body, "h");
    // The first body line, two columns inside the border.
    const Position first = find_text(buffer, "x");
    EXPECT_EQ(first.y, 5);
    const std::string line = row_text(buffer, 5, first.x);
    EXPECT_EQ(line.substr(0, line.find_first_not_of('x')), std::string(c.wrap, 'x'));
    // Six lines, then the hint and the bottom border: a box 12 rows high.
    EXPECT_EQ(find_text(buffer, "h", 6).y, 12);
    EXPECT_NE(row_text(buffer, 13).find("╰"), std::string::npos);
  }
}

}  // namespace
}  // namespace tui::splash
