#pragma once

// The full-screen view while the App is not on its Ready screen: the animated
// block-letter logo on a dark gradient, the tagline, and a spinner (Loading)
// or a card asking to sign in (NotSignedIn) or showing the connection error
// (Error). Stateless: every frame follows from the App's instants and now.

#include <cstdint>
#include <string_view>

#include "tui/anim/anim.h"
#include "tui/app/app.h"
#include "tui/canvas/canvas.h"

namespace tui::splash {

void draw(const app::App& app, canvas::Buffer& buffer, canvas::Rect area, anim::Instant now);

// The logo with its top-left cell at (x, y). Scale 1 packs two pixel rows
// into one terminal row (47 × 3 cells); any other scale s draws each pixel
// s columns wide and one row high. reveal (0 to 1) sweeps it in from the
// left; with shimmer, the colours drift and a bright band passes, moved by
// elapsed seconds.
void draw_logo(canvas::Buffer& buffer, std::uint16_t x, std::uint16_t y, std::uint16_t scale,
               bool shimmer, float reveal, float elapsed);

// A bordered card whose top border is on row y, centred in the area: a
// title, the body wrapped to at most six lines, and a hint.
void draw_card(canvas::Buffer& buffer, canvas::Rect area, std::uint16_t y, std::string_view title,
               canvas::Rgb title_colour, std::string_view body, std::string_view hint);

}  // namespace tui::splash
