// Toasts: error notes that slide in at the bottom right and fade out when
// they expire.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tui/app/durations.h"
#include "tui/palette/palette.h"
#include "tui/text/text.h"
#include "tui/view/frame_parts.h"
#include "tui/view/pieces.h"

namespace tui::view {
namespace {

constexpr long long kMaxToastWidth = 56;
// Columns of a box around its text: the bar, its gap, and the margins.
constexpr long long kToastFrame = 5;
constexpr std::size_t kMaxToastLines = 3;
// A box never reaches above the second body row.
constexpr long long kTopRow = 3;

// How much of the toast shows while it fades out: 1 until its last moments.
float remaining(const app::Toast& toast, anim::Instant now) {
  const anim::Instant end = toast.created + app::kToastLifetime;
  if (now >= end) return 0.0F;
  const float left =
      anim::seconds_since(now, end) / std::chrono::duration<float>(app::kToastLeave).count();
  return std::min(left, 1.0F);
}

}  // namespace

void draw_toasts(const app::App& app, canvas::Buffer& buffer, anim::Instant now) {
  const long long width = buffer.width();
  long long bottom = buffer.height() - 2LL;
  for (auto it = app.toasts.rbegin(); it != app.toasts.rend(); ++it) {
    const app::Toast& toast = *it;
    const long long box =
        std::min({static_cast<long long>(text::str_width(toast.text)) + kToastFrame, width - 4,
                  kMaxToastWidth});
    std::vector<std::string> lines =
        text::wrap_plain(toast.text, static_cast<std::size_t>(std::max(box - kToastFrame, 0LL)));
    if (lines.size() > kMaxToastLines) lines.resize(kMaxToastLines);
    const auto count = static_cast<long long>(lines.size());
    if (bottom < kTopRow + count) break;

    const float t = anim::progress(toast.created, now, app::kToastEnter);
    const float rest = 1.0F - t;
    const auto slide =
        static_cast<long long>(std::round(rest * rest * rest * static_cast<float>(box + 2)));
    const long long x = std::max(width - (box + 2), 0LL) + slide;
    const long long top = bottom - count;
    const canvas::Cell* left =
        x > 0 ? std::as_const(buffer).cell(clamp16(x - 1), clamp16(top)) : nullptr;
    const canvas::Rgb behind = left ? left->bg : palette::kScreen;

    const canvas::Rect rect = clipped_rect(x, top, box, count);
    buffer.fill_rect(rect, palette::kBox);
    for (long long i = 0; i < count; ++i) {
      put_text(buffer, x, top + i, "▌", 1, canvas::Style{palette::kError});
      put_text(buffer, x + 2, top + i, lines[static_cast<std::size_t>(i)], box - 3,
               canvas::Style{palette::kText});
    }
    buffer.fade_rect(rect, behind, remaining(toast, now));
    bottom -= count + 1;
  }
}

}  // namespace tui::view
