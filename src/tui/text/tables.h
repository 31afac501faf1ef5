#pragma once

// Character classes of the terminal UI's own width and segmentation rules.
// They are compiled in rather than taken from the locale or the terminal, so a
// frame is laid out the same everywhere.

namespace tui::text {

// Combining marks, Hangul vowel and final jamo, zero-width spaces and joiners,
// invisible operators, variation selectors, tag characters.
bool in_zero_width_table(char32_t c);

// East Asian wide and fullwidth characters and emoji shown as pictures.
bool in_wide_table(char32_t c);

// Pictographs that take variation selectors and join in zero-width-joiner
// sequences.
bool is_pictographic(char32_t c);

// The White_Space property, which separates words when wrapping.
bool is_white_space(char32_t c);

inline bool is_regional_indicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

inline bool is_skin_tone_modifier(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }

inline constexpr char32_t kZeroWidthJoiner = 0x200D;
inline constexpr char32_t kVariationSelector16 = 0xFE0F;
inline constexpr char32_t kCombiningEnclosingKeycap = 0x20E3;

}  // namespace tui::text
