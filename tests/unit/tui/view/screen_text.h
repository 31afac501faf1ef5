#pragma once

// Frames of the terminal UI as text, for golden screens: one line per row,
// each cell's symbol (the right half of a wide character adds nothing), and
// trailing blanks dropped. Time zone and today are fixed by the calendar.

#include <chrono>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tui/canvas/canvas.h"
#include "tui/layout/calendar.h"

namespace tui::view::testing {

// Row y from column `from` on.
inline std::string row_text(const canvas::Buffer& buffer, std::uint16_t y, std::uint16_t from = 0) {
  std::string line;
  for (const canvas::Cell& cell : buffer.row(y).subspan(from)) {
    if (cell.width != 0) line += cell.symbol;
  }
  const auto end = line.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

// The whole frame, rows joined by line feeds.
inline std::string screen_text(const canvas::Buffer& buffer) {
  std::string screen;
  for (std::uint16_t y = 0; y < buffer.height(); ++y) {
    screen += row_text(buffer, y);
    screen += '\n';
  }
  return screen;
}

// A calendar with a fixed today and a fixed offset from UTC.
inline layout::Calendar fixed_calendar(std::chrono::year_month_day today,
                                       std::chrono::seconds offset = std::chrono::seconds{0}) {
  return layout::Calendar{today, [offset](std::chrono::sys_seconds) { return offset; }};
}

// A golden screen written as a raw string that starts on the line after its
// opening quote.
inline std::string golden(std::string_view text) {
  if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  return std::string(text);
}

struct Position {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
};

// Where text first starts on the screen, searching row by row from `from_row`.
inline Position find_text(const canvas::Buffer& buffer, std::string_view text,
                          std::uint16_t from_row = 0) {
  for (std::uint16_t y = from_row; y < buffer.height(); ++y) {
    std::string line;
    std::vector<std::uint16_t> columns;  // the column of each byte of line
    for (std::uint16_t x = 0; x < buffer.width(); ++x) {
      const canvas::Cell& cell = *buffer.cell(x, y);
      if (cell.width == 0) continue;
      line += cell.symbol;
      columns.resize(line.size(), x);
    }
    if (const auto at = line.find(text); at != std::string::npos) return {columns[at], y};
  }
  throw std::runtime_error("not on the screen: " + std::string(text));
}

// Compares the frame with a golden screen, showing both as they look when
// they differ.
#define EXPECT_SCREEN(buffer, expected)                                             \
  do {                                                                              \
    const std::string actual_screen = ::tui::view::testing::screen_text(buffer);    \
    const std::string expected_screen = (expected);                                 \
    EXPECT_TRUE(actual_screen == expected_screen) << "actual:\n"                    \
                                                  << actual_screen << "expected:\n" \
                                                  << expected_screen;               \
  } while (false)

inline canvas::Rgb fg_at(const canvas::Buffer& buffer, std::uint16_t x, std::uint16_t y) {
  return buffer.cell(x, y)->fg;
}

inline canvas::Rgb bg_at(const canvas::Buffer& buffer, std::uint16_t x, std::uint16_t y) {
  return buffer.cell(x, y)->bg;
}

}  // namespace tui::view::testing

namespace tui::canvas {

// Readable colours in failures: gtest finds this through the type's namespace.
inline void PrintTo(const Rgb& colour, std::ostream* os) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  *os << '#';
  for (const std::uint8_t channel : {colour.r, colour.g, colour.b}) {
    *os << kDigits[channel >> 4] << kDigits[channel & 15];
  }
}

}  // namespace tui::canvas
