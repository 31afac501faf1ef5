#include "tui/palette/spinner.h"

#include <array>
#include <chrono>

namespace tui::palette {
namespace {

constexpr std::array<std::string_view, 10> kFrames = {"⠋", "⠙", "⠹", "⠸", "⠼",
                                                      "⠴", "⠦", "⠧", "⠇", "⠏"};
constexpr long long kFrameMilliseconds = 80;

}  // namespace

long long milliseconds_since(anim::Instant start, anim::Instant now) {
  if (now <= start) return 0;
  return std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
}

std::string_view spinner_frame(anim::Instant start, anim::Instant now) {
  const long long frame = milliseconds_since(start, now) / kFrameMilliseconds;
  return kFrames[static_cast<std::size_t>(frame % static_cast<long long>(kFrames.size()))];
}

}  // namespace tui::palette
