// The block-letter logo: the program's name in 5 × 5 capitals, drawn with
// half blocks in a colour gradient, swept in from the left, and on the
// Loading screen shimmering.

#include <array>
#include <cmath>
#include <string>

#include "tui/canvas/placement.h"
#include "tui/palette/palette.h"
#include "tui/splash/splash.h"
#include "tui/text/text.h"

namespace tui::splash {
namespace {

using canvas::Rgb;
using canvas::Style;

constexpr int kGlyphSize = 5;
// The letters with one unlit column between neighbours.
constexpr int kColumns = 8 * kGlyphSize + 7;

// "#" is a lit pixel.
constexpr std::array<std::array<std::string_view, kGlyphSize>, 8> kGlyphs = {{
    {"#...#", "#...#", "#...#", ".#.#.", "..#.."},  // V
    {"#####", "..#..", "..#..", "..#..", "#####"},  // I
    {"#...#", "##..#", "#.#.#", "#..##", "#...#"},  // N
    {"#####", "..#..", "..#..", "..#..", "..#.."},  // T
    {".###.", "#...#", "#...#", "#...#", ".###."},  // O
    {"####.", "#...#", "####.", "#..#.", "#...#"},  // R
    {".###.", "#...#", "#####", "#...#", "#...#"},  // A
    {"#...#", "#..#.", "###..", "#..#.", "#...#"},  // K
}};

// The gradient runs through these, cyclically.
constexpr std::array<Rgb, 4> kStops = {
    {{0x2A, 0xAB, 0xEE}, {0x62, 0x80, 0xFF}, {0xA4, 0x70, 0xFF}, {0x38, 0xD6, 0xDC}}};

// The gradient spans this much of its cycle across the logo.
constexpr float kGradientSpan = 0.85F;
// With shimmer: the gradient drifts this much of its cycle per second, and
// the bright band passes this many times per second.
constexpr float kDriftRate = 0.1F;
constexpr float kBandRate = 0.4F;
// The band's half-width and slant (columns per pixel row), and how white it
// makes a pixel at its centre.
constexpr float kBandHalfWidth = 3.0F;
constexpr float kBandSlant = 0.7F;
constexpr float kBandWhite = 0.55F;
// The columns behind the reveal front glow, up to this much white.
constexpr float kFrontGlow = 3.0F;
constexpr float kFrontWhite = 0.85F;

bool lit(int column, int pixel_row) {
  const int letter = column / (kGlyphSize + 1);
  const int within = column % (kGlyphSize + 1);
  return within < kGlyphSize && kGlyphs[letter][pixel_row][within] == '#';
}

float wrap_unit(float value) { return value - std::floor(value); }

Rgb gradient(int column, float shift) {
  const float g = wrap_unit(static_cast<float>(column) / kColumns * kGradientSpan - shift);
  const float s = 4.0F * g;
  const float whole = std::floor(s);
  const int a = static_cast<int>(whole) % 4;
  return canvas::lerp_rgb(kStops[a], kStops[(a + 1) % 4], s - whole);
}

}  // namespace

void draw_logo(canvas::Buffer& buffer, std::uint16_t x, std::uint16_t y, std::uint16_t scale,
               bool shimmer, float reveal, float elapsed) {
  const float t = shimmer ? elapsed : 0.0F;
  const float front = reveal * (kColumns + 6) - 3.0F;
  const float band = wrap_unit(t * kBandRate) * (kColumns + 40) - 20.0F;
  const float shift = t * kDriftRate;

  for (int i = 0; i < kColumns; ++i) {
    if (front < static_cast<float>(i)) break;
    const Rgb base = gradient(i, shift);
    std::array<std::optional<Rgb>, kGlyphSize> pixels;
    for (int r = 0; r < kGlyphSize; ++r) {
      if (!lit(i, r)) continue;
      Rgb colour = base;
      if (shimmer) {
        const float d = std::fabs(static_cast<float>(i) - kBandSlant * r - band);
        if (d < kBandHalfWidth) {
          colour =
              canvas::lerp_rgb(colour, palette::kWhite, (1.0F - d / kBandHalfWidth) * kBandWhite);
        }
      }
      const float behind = front - static_cast<float>(i);
      if (behind < kFrontGlow) {
        colour = canvas::lerp_rgb(colour, palette::kWhite,
                                  kFrontWhite * std::clamp(1.0F - behind / kFrontGlow, 0.0F, 1.0F));
      }
      pixels[r] = colour;
    }

    if (scale == 1) {
      for (int j = 0; j < 3; ++j) {
        const std::optional<Rgb> upper = pixels[2 * j];
        const std::optional<Rgb> lower = 2 * j + 1 < kGlyphSize ? pixels[2 * j + 1] : std::nullopt;
        const long long row = y + j;
        if (upper) {
          canvas::put_text(buffer, x + i, row, "▀", 1, Style{*upper, lower});
        } else if (lower) {
          canvas::put_text(buffer, x + i, row, "▄", 1, Style{*lower});
        }
      }
      continue;
    }
    const std::string block = text::repeat("█", scale);
    for (int r = 0; r < kGlyphSize; ++r) {
      if (pixels[r]) {
        canvas::put_text(buffer, x + static_cast<long long>(scale) * i, y + r, block, scale,
                         Style{*pixels[r]});
      }
    }
  }
}

}  // namespace tui::splash
