#pragma once

// The colours every drawing of the terminal UI shares: the frame, the panes,
// the message layout and the splash. Colours that only one pane uses live with
// that pane.

#include "tui/canvas/canvas.h"

namespace tui::palette {

using canvas::Rgb;

// The buffer's default colours.
inline constexpr Rgb kScreen{0x0E, 0x16, 0x21};
inline constexpr Rgb kText{0xF0, 0xF4, 0xF7};

inline constexpr Rgb kBar{0x14, 0x1D, 0x27};
inline constexpr Rgb kSeparator{0x1F, 0x2C, 0x3A};
inline constexpr Rgb kSecondary{0x7F, 0x91, 0xA4};
inline constexpr Rgb kFaint{0x4C, 0x5C, 0x6D};
// Keys, caret, cursor bar, shimmer head.
inline constexpr Rgb kAccent{0x64, 0xB5, 0xEF};
inline constexpr Rgb kError{0xEF, 0x60, 0x60};
// The chat list pane and the inside of boxes.
inline constexpr Rgb kPane{0x17, 0x21, 0x2B};
// A toast, and the search box without focus.
inline constexpr Rgb kBox{0x24, 0x2F, 0x3D};
inline constexpr Rgb kBoxFocused{0x27, 0x3F, 0x58};
inline constexpr Rgb kHelpBorder{0x42, 0x71, 0x95};
inline constexpr Rgb kPill{0x1D, 0x2B, 0x39};
inline constexpr Rgb kPillText{0xBE, 0xCC, 0xDA};
inline constexpr Rgb kSkeleton{0x21, 0x2E, 0x3C};
inline constexpr Rgb kSignedIn{0x5D, 0xC1, 0x7D};
// The logo's arrow.
inline constexpr Rgb kBrand{0x2A, 0xAB, 0xEE};
inline constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};

}  // namespace tui::palette
