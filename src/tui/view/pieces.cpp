#include "tui/view/pieces.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <cmath>
#include <utility>

#include "mtproto/utf8.h"
#include "tui/palette/palette.h"
#include "tui/text/text.h"

namespace tui::view {
namespace {

using canvas::Rgb;
using canvas::Style;

struct AvatarColours {
  Rgb upper;
  Rgb lower;
};

constexpr std::array<AvatarColours, 7> kAvatarColours = {{
    {{0xFF, 0x88, 0x5E}, {0xFF, 0x51, 0x6A}},
    {{0xFF, 0xCD, 0x6A}, {0xFF, 0xA8, 0x5C}},
    {{0x82, 0xB1, 0xFF}, {0x66, 0x5F, 0xFF}},
    {{0xA0, 0xDE, 0x7E}, {0x54, 0xCB, 0x68}},
    {{0x53, 0xED, 0xD6}, {0x28, 0xC9, 0xB7}},
    {{0x72, 0xD5, 0xFD}, {0x2A, 0x9E, 0xF1}},
    {{0xE0, 0xA2, 0xF3}, {0xD6, 0x69, 0xED}},
}};

// The shimmer band: its speed in columns per second, the columns it spends
// off each side, and its half-width.
constexpr float kShimmerSpeed = 38.0F;
constexpr float kShimmerLead = 20.0F;
constexpr float kShimmerMargin = 60.0F;
constexpr float kShimmerHalfWidth = 9.0F;

std::string upper_case(char32_t c) {
  icu::UnicodeString letter(static_cast<UChar32>(c));
  letter.toUpper(icu::Locale::getRoot());
  std::string upper;
  letter.toUTF8String(upper);
  return upper;
}

}  // namespace

void draw_pill(canvas::Buffer& buffer, canvas::Rect area, std::uint16_t y, std::string_view label) {
  const auto n = static_cast<long long>(text::str_width(label));
  const long long start = area.x + std::max((area.width - (n + 4)) / 2, 0LL);
  const Style end{palette::kPill};
  put_text(buffer, start, y, "▐", 1, end);
  const std::string padded = text::concat({" ", label, " "});
  put_text(buffer, start + 1, y, padded, n + 2, Style{palette::kPillText, palette::kPill});
  put_text(buffer, start + n + 3, y, "▌", 1, end);
}

std::string chat_kind_label(const models::ChatSummary& chat) {
  const bool channel = chat.kind == "channel";
  const bool group = chat.kind == "group";
  std::string word = channel ? "channel" : group ? "group" : "personal chat";
  if (!chat.username) return word;
  std::string handle = text::concat({"@", text::sanitize(*chat.username, true)});
  if (!channel && !group) return handle;
  return text::concat({word, " · ", handle});
}

std::string avatar_initial(std::string_view name) {
  const std::string clean = text::sanitize(name, true);
  for (std::size_t at = 0; at < clean.size();) {
    const mtproto::utf8::Decoded decoded = mtproto::utf8::decode(clean, at);
    at += decoded.length;
    if (text::is_alphanumeric(decoded.code_point) && text::char_width(decoded.code_point) == 1) {
      return upper_case(decoded.code_point);
    }
  }
  return "•";
}

void draw_avatar_line(canvas::Buffer& buffer, long long x, long long y, int line,
                      const models::ChatSummary& chat) {
  const AvatarColours& colours = kAvatarColours[text::name_color_index(chat.id)];
  if (line == 0) {
    put_text(buffer, x, y, "▟", 1, Style{colours.upper});
    put_text(buffer, x + 1, y, avatar_initial(chat.name), 1,
             Style{palette::kText, colours.upper, true});
    put_text(buffer, x + 2, y, "▙", 1, Style{colours.upper});
  } else {
    put_text(buffer, x, y, "▝▀▘", 3, Style{colours.lower});
  }
}

void skeleton_shimmer(canvas::Buffer& buffer, canvas::Rect area, anim::Instant now,
                      anim::Instant start) {
  const float elapsed = anim::seconds_since(start, now);
  const float head = elapsed > 0.0F ? std::fmod(elapsed * kShimmerSpeed,
                                                static_cast<float>(area.width) + kShimmerMargin) -
                                          kShimmerLead
                                    : -kShimmerLead;
  const unsigned right = std::min<unsigned>(unsigned{area.x} + area.width, buffer.width());
  const unsigned bottom = std::min<unsigned>(unsigned{area.y} + area.height, buffer.height());
  for (unsigned y = area.y; y < bottom; ++y) {
    for (unsigned x = area.x; x < right; ++x) {
      const auto sx = static_cast<std::uint16_t>(x);
      const auto sy = static_cast<std::uint16_t>(y);
      const canvas::Cell* seen = std::as_const(buffer).cell(sx, sy);
      if (seen->fg != palette::kSkeleton && seen->bg != palette::kSkeleton) continue;
      const float d =
          std::fabs(1.6F * static_cast<float>(y - area.y) + static_cast<float>(x - area.x) - head);
      if (d >= kShimmerHalfWidth) continue;
      const float f = std::clamp((1.0F - d / kShimmerHalfWidth) * 0.9F, 0.0F, 1.0F);
      const Rgb lit{static_cast<std::uint8_t>(std::round(33 + 22 * f)),
                    static_cast<std::uint8_t>(std::round(46 + 28 * f)),
                    static_cast<std::uint8_t>(std::round(60 + 34 * f))};
      canvas::Cell* cell = buffer.cell(sx, sy);
      if (cell->fg == palette::kSkeleton) cell->fg = lit;
      if (cell->bg == palette::kSkeleton) cell->bg = lit;
    }
  }
}

std::vector<VisibleLine> visible_lines(long long offset, canvas::Rect area, std::size_t count) {
  std::vector<VisibleLine> lines;
  for (std::size_t j = 0; j < count; ++j) {
    const long long at = offset + static_cast<long long>(j);
    if (at >= 0 && at < area.height) lines.push_back(VisibleLine{j, clamp16(area.y + at)});
  }
  return lines;
}

}  // namespace tui::view
