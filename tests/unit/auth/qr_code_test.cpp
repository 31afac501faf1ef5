#include "auth/qr_code.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mtproto/error.h"

namespace auth {
namespace {

using ::testing::HasSubstr;

// A 3×3 matrix whose two row pairs use all four half blocks:
//   row 0: # . #
//   row 1: # # .
//   row 2: . . #
QrModules small_fixture() {
  return QrModules(3, {true, false, true, true, true, false, false, false, true});
}

TEST(QrLoginUrl, IsTheTokenInUrlSafeBase64WithoutPadding) {
  const std::vector<std::uint8_t> token = {0xfb, 0xff, 0x00, 0x10};
  EXPECT_EQ(qr_login_url(token), "tg://login?token=-_8AEA");
  EXPECT_EQ(qr_login_url({}), "tg://login?token=");
}

TEST(QrHalfBlocks, DrawsTwoModuleRowsPerLineInsideAQuietZoneOfFour) {
  const std::string blank(11, ' ');
  const std::string expected = blank + "\n" +     // rows -4, -3
                               blank + "\n" +     // rows -2, -1
                               "    █▄▀    \n" +  // rows 0, 1
                               "      ▀    \n" +  // rows 2, 3
                               blank + "\n" +     // rows 4, 5
                               blank;             // row 6 and nothing below
  EXPECT_EQ(render_qr_half_blocks(small_fixture()), expected);
}

TEST(QrHalfBlocks, TerminalBlockIsBlackOnWhiteOnlyForATerminal) {
  const std::string block = render_qr_half_blocks(small_fixture());
  EXPECT_EQ(qr_terminal_block(small_fixture(), true), "\x1b[30;47m" + block + "\x1b[0m\n");
  EXPECT_EQ(qr_terminal_block(small_fixture(), false), block + "\n");
}

TEST(QrSvg, ModuleSideIsTheSmallestThatReachesThreeHundredTwentyPixels) {
  const std::vector<std::pair<int, int>> cases = {
      {3, 30},   // 11 modules: 29 px would make 319
      {21, 12},  // version 1: 29 modules
      {25, 10},  // 33 modules: 330 px
      {312, 1},  // exactly 320 modules
      {400, 1},  // never below one pixel
  };
  for (const auto& [size, pixels] : cases) {
    EXPECT_EQ(qr_svg_module_pixels(size), pixels) << "size " << size;
  }
}

TEST(QrSvg, IsAWhiteSquareWithOneBlackSquarePerDarkModule) {
  const std::string svg = render_qr_svg(small_fixture());
  EXPECT_THAT(svg, HasSubstr("width=\"330\" height=\"330\" viewBox=\"0 0 330 330\""));
  EXPECT_THAT(svg, HasSubstr("<rect x=\"0\" y=\"0\" width=\"330\" height=\"330\" fill=\"#fff\"/>"));
  EXPECT_THAT(svg, HasSubstr("fill=\"#000\""));

  std::set<std::pair<int, int>> drawn;
  const std::regex square(R"(M(\d+),(\d+)h30v30h-30z)");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), square); it != std::sregex_iterator();
       ++it) {
    drawn.emplace(std::stoi((*it)[1]), std::stoi((*it)[2]));
  }
  // Module (x, y) sits at ((x + 4) · 30, (y + 4) · 30).
  const std::set<std::pair<int, int>> expected = {
      {120, 120}, {180, 120}, {120, 150}, {150, 150}, {180, 180}};
  EXPECT_EQ(drawn, expected);
}

// The 15 format bits next to the top-left finder pattern, as the QR standard places them.
int format_bits(const QrModules& code) {
  int bits = 0;
  auto put = [&](int index, bool dark) { bits |= (dark ? 1 : 0) << index; };
  for (int i = 0; i <= 5; ++i) put(i, code.dark(8, i));
  put(6, code.dark(8, 7));
  put(7, code.dark(8, 8));
  put(8, code.dark(7, 8));
  for (int i = 9; i < 15; ++i) put(i, code.dark(14 - i, 8));
  return bits ^ 0x5412;
}

TEST(QrEncode, UsesLevelMEvenWhereAHigherLevelWouldFit) {
  // Ten bytes fit version 1 even at level Q; the code must still say M (bits 00).
  const QrModules short_code = encode_qr("tg://login");
  EXPECT_EQ(short_code.size(), 21);
  EXPECT_EQ(format_bits(short_code) >> 13, 0b00);
}

TEST(QrEncode, LoginUrlOfATelegramTokenTakesTheSmallestVersionThatHoldsIt) {
  // 32 token bytes make a 60-byte URL: more than version 3 holds at level M (42 bytes).
  const std::vector<std::uint8_t> token(32, 0x5a);
  const QrModules code = encode_qr(qr_login_url(token));
  EXPECT_EQ(code.size(), 33);
  EXPECT_EQ(format_bits(code) >> 13, 0b00);

  // The top-left finder pattern reads the right way up: rows 0 and 1 of the code on line 2.
  const std::string block = render_qr_half_blocks(code);
  std::vector<std::string> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = block.find('\n', start);
    lines.push_back(block.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[0], std::string(41, ' '));
  EXPECT_EQ(lines[2].substr(0, 4 + 7 * 3), "    █▀▀▀▀▀█");
}

TEST(QrEncode, TextBeyondTheLargestVersionIsAnError) {
  EXPECT_THROW(encode_qr(std::string(3000, 'x')), mtproto::Error);
}

}  // namespace
}  // namespace auth
