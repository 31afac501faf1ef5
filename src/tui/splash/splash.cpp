// The splash screen: gradient, logo, the comet circling it while loading,
// the tagline, and the content of the current screen.

#include "tui/splash/splash.h"

#include <cmath>
#include <numbers>
#include <string>

#include "tui/canvas/placement.h"
#include "tui/palette/palette.h"
#include "tui/palette/spinner.h"
#include "tui/text/text.h"

namespace tui::splash {
namespace {

using namespace std::chrono_literals;
using canvas::Rgb;
using canvas::Style;

constexpr Rgb kGradientEnd{0x08, 0x0D, 0x14};
constexpr float kGradientReach = 0.9F;
constexpr std::string_view kTagline = "Telegram in your terminal";
constexpr std::string_view kLoadingHint = "q quit";

constexpr long long kSmallLogoWidth = 47;
constexpr long long kSmallLogoHeight = 3;
// Below the logo: a free row, the tagline, two free rows, the content, and
// room for it.
constexpr long long kBelowLogo = 10;

constexpr float kRevealSeconds = 1.1F;
constexpr auto kTaglineDelay = 450ms;
constexpr float kTaglineFade = 0.6F;
constexpr auto kLoadingTextDelay = 600ms;
constexpr float kLoadingTextFade = 0.5F;
// The Loading text shows how long it has waited from this on.
constexpr float kShowWaitAfter = 4.0F;

// The comet: one pass around the logo every period, a trail of dots behind
// its head.
constexpr float kCometPeriod = 2.8F;
constexpr int kTrailDots = 12;
constexpr float kTrailSpacing = 0.016F;

constexpr std::string_view kSignInBody =
    "Run vintorak login, then scan its QR code in Telegram: Settings → Devices → Link Desktop "
    "Device.";

float ease(float u) { return anim::ease_out(u); }

struct Area {
  long long x, y, width, height, right, bottom;
};

// Text centred across the area on row y, in colour.
void put_centred(canvas::Buffer& buffer, const Area& area, long long y, std::string_view text,
                 Rgb colour) {
  canvas::put_text(buffer, canvas::centred(area.x, area.width, text::str_width(text)), y, text,
                   area.width, Style{colour});
}

// A point of the comet's path at position q (0 to 1 along one pass).
void put_comet_point(canvas::Buffer& buffer, const Area& area, long long lx, long long ly,
                     long long logo_width, float q, std::string_view symbol, const Style& style) {
  const auto column = static_cast<long long>(
      std::round(static_cast<float>(lx) - 10.0F + q * static_cast<float>(logo_width + 20)));
  const auto row = static_cast<long long>(std::round(
      static_cast<float>(ly) - 2.5F + 1.2F * std::sin(2.0F * std::numbers::pi_v<float> * q)));
  if (column < area.x || column >= area.right || row < area.y || row >= area.bottom) return;
  canvas::put_text(buffer, column, row, symbol, 1, style);
}

void draw_comet(canvas::Buffer& buffer, const Area& area, long long lx, long long ly,
                long long logo_width, float elapsed) {
  const float head = elapsed / kCometPeriod - std::floor(elapsed / kCometPeriod);
  for (int k = 1; k <= kTrailDots; ++k) {
    const float q = head - kTrailSpacing * static_cast<float>(k);
    if (q < 0.0F) break;
    const float brightness = std::clamp((1.0F - static_cast<float>(k) / 13.0F) * 0.8F, 0.0F, 1.0F);
    put_comet_point(buffer, area, lx, ly, logo_width, q, "·",
                    Style{canvas::lerp_rgb(palette::kScreen, palette::kAccent, brightness)});
  }
  put_comet_point(buffer, area, lx, ly, logo_width, head, "➤",
                  Style{palette::kBrand, std::nullopt, true});
}

std::string loading_text(const app::App& app, anim::Instant now) {
  std::string line =
      text::concat({palette::spinner_frame(app.started_at, now), "  Connecting to Telegram"});
  const float waited = anim::seconds_since(app.loading_since, now);
  if (waited >= kShowWaitAfter) {
    line += text::concat({" · ", std::to_string(static_cast<long long>(waited)), "s"});
  }
  return line;
}

}  // namespace

void draw(const app::App& app, canvas::Buffer& buffer, canvas::Rect rect, anim::Instant now) {
  const Area area{rect.x,
                  rect.y,
                  rect.width,
                  rect.height,
                  std::min<long long>(rect.x + rect.width, UINT16_MAX),
                  std::min<long long>(rect.y + rect.height, UINT16_MAX)};
  for (long long i = 0; i < area.height; ++i) {
    const float t = kGradientReach * static_cast<float>(i) / static_cast<float>(area.height);
    buffer.fill_rect(canvas::clipped_rect(area.x, area.y + i, area.width, 1),
                     canvas::lerp_rgb(palette::kScreen, kGradientEnd, t));
  }

  const float elapsed = anim::seconds_since(app.started_at, now);
  const float reveal = ease(elapsed / kRevealSeconds);
  const bool big = area.height >= 32 && area.width > 111;
  const std::uint16_t scale = big ? 2 : 1;
  const long long logo_width = kSmallLogoWidth * scale;
  const long long logo_height = big ? 5 : kSmallLogoHeight;
  const long long lx = area.x + std::max(area.width - logo_width, 0LL) / 2;
  const long long ly = area.y + std::max(area.height - (logo_height + kBelowLogo), 0LL) / 2;
  const bool loading = app.screen.kind == app::Screen::Kind::Loading;
  draw_logo(buffer, canvas::clamp16(lx), canvas::clamp16(ly), scale, loading, reveal, elapsed);
  if (loading) draw_comet(buffer, area, lx, ly, logo_width, elapsed);

  const long long tagline_row = ly + logo_height + 1;
  if (tagline_row < area.bottom) {
    const float u = anim::seconds_since(app.started_at + kTaglineDelay, now);
    put_centred(buffer, area, tagline_row, kTagline,
                canvas::lerp_rgb(palette::kScreen, palette::kSecondary, ease(u / kTaglineFade)));
  }

  const long long content_row = ly + logo_height + 4;
  switch (app.screen.kind) {
    case app::Screen::Kind::Loading: {
      if (content_row < area.bottom) {
        const float u = anim::seconds_since(app.started_at + kLoadingTextDelay, now);
        put_centred(
            buffer, area, content_row, loading_text(app, now),
            canvas::lerp_rgb(palette::kScreen, palette::kAccent, ease(u / kLoadingTextFade)));
      }
      const long long hint_row = std::max(area.bottom - 2, 0LL);
      if (hint_row < area.bottom)
        put_centred(buffer, area, hint_row, kLoadingHint, palette::kFaint);
      break;
    }
    case app::Screen::Kind::NotSignedIn:
      draw_card(buffer, rect, canvas::clamp16(content_row), "Not signed in", palette::kText,
                kSignInBody, "r check again · q quit");
      break;
    case app::Screen::Kind::Error:
      draw_card(buffer, rect, canvas::clamp16(content_row), "Couldn't connect to Telegram",
                palette::kError, app.screen.error, "r retry · q quit");
      break;
    case app::Screen::Kind::Ready:
      break;
  }
}

}  // namespace tui::splash
