#include "tui/view/chat_pane_states.h"

#include <string>
#include <vector>

#include "tui/palette/palette.h"
#include "tui/splash/splash.h"
#include "tui/text/text.h"
#include "tui/view/pieces.h"

namespace tui::view {
namespace {

using canvas::Rgb;
using canvas::Style;

constexpr Rgb kDots{0x24, 0x34, 0x45};
constexpr long long kLogoWidth = 47;
// The logo, its margin and the two lines below it.
constexpr long long kBlockHeight = 7;
constexpr std::size_t kErrorLines = 4;

void put_centred(canvas::Buffer& buffer, canvas::Rect area, long long y, std::string_view text,
                 const Style& style) {
  put_text(buffer, centred(area.x, area.width, text::str_width(text)), y, text, area.width, style);
}

void draw_error(const app::ChatView& view, canvas::Buffer& buffer, canvas::Rect area,
                long long middle) {
  put_centred(buffer, area, middle - 1, "Couldn't open this chat",
              Style{palette::kError, std::nullopt, true});
  const long long wrap_width = std::max<long long>(area.width - 8, 10);
  const std::vector<std::string> lines =
      text::wrap_plain(text::sanitize(*view.error, true), static_cast<std::size_t>(wrap_width));
  for (std::size_t k = 0; k < lines.size() && k < kErrorLines; ++k) {
    put_centred(buffer, area, middle + 1 + static_cast<long long>(k), lines[k],
                Style{palette::kSecondary});
  }
  put_text(buffer, centred(area.x, area.width, 10), middle + 6, "r to retry", area.width,
           Style{palette::kAccent});
}

// Bubbles of varied widths and heights, built upwards from the bottom of the
// message area, left and right as in a conversation.
void draw_skeleton(const app::App& app, canvas::Buffer& buffer, canvas::Rect area,
                   anim::Instant now) {
  const Style shape{palette::kSkeleton};
  const long long right = area.x + area.width;
  long long bottom = area.y + area.height - 2;
  for (long long k = 0; bottom >= area.y + 3; ++k) {
    const long long width = std::min<long long>(12 + 11 * k % 23, area.width - 4);
    const long long height = 2 + k % 2;
    const long long column = k % 3 == 1 ? right - (width + 1) : area.x + 1;
    const long long top = bottom - height;
    put_text(buffer, column, top, text::concat({"▗", text::repeat("▄", width - 2), "▖"}), width,
             shape);
    for (long long r = 1; r < height; ++r) {
      buffer.fill_rect(clipped_rect(column, top + r, width, 1), palette::kSkeleton);
    }
    put_text(buffer, column, bottom, text::concat({"▝", text::repeat("▀", width - 2), "▘"}), width,
             shape);
    bottom = std::max(top - 1, 0LL);
  }
  skeleton_shimmer(buffer, area, now, app.started_at);
}

}  // namespace

void draw_no_chat(const app::App& app, canvas::Buffer& buffer, canvas::Rect area) {
  if (app.true_color) {
    for (long long r = 0; r < area.height; r += 3) {
      const long long offset = (r / 3) % 2 == 1 ? 5 : 0;
      for (long long c = 0; c < area.width; ++c) {
        if ((c + offset) % 10 == 0) put_text(buffer, area.x + c, area.y + r, "·", 1, Style{kDots});
      }
    }
  }
  const long long ly = area.y + std::max((area.height - kBlockHeight) / 2, 0LL);
  if (area.width > kLogoWidth + 4) {
    const long long lx = area.x + (area.width - kLogoWidth) / 2;
    buffer.fill_rect(clipped_rect(lx - 2, ly - 1, kLogoWidth + 4, 5), palette::kScreen);
    splash::draw_logo(buffer, clamp16(lx), clamp16(ly), 1, false, 1.0F, 0.0F);
  }
  put_centred(buffer, area, ly + 5, "Pick a chat on the left to read it.",
              Style{palette::kSecondary});
  put_centred(buffer, area, ly + 6, "Opening a chat marks its messages as read.",
              Style{palette::kFaint});
}

void draw_no_messages(const app::App& app, const app::ChatView& view, canvas::Buffer& buffer,
                      canvas::Rect area, anim::Instant now) {
  const long long middle = area.y + area.height / 2;
  if (view.error) {
    draw_error(view, buffer, area, middle);
  } else if (!view.loading && view.loaded) {
    put_centred(buffer, area, middle - 1, "No messages here yet",
                Style{palette::kSecondary, std::nullopt, true});
  } else {
    draw_skeleton(app, buffer, area, now);
  }
}

}  // namespace tui::view
